// The entries that a library run takes: by short name or by index.
#include "setfile/selection.h"

#include "setfile/driver_file.h"

namespace vordant {

bool entry_selection::takes(std::int32_t index, const std::array<char, 8>& name)
{
    bool take = items_.empty();
    for (std::size_t k = 0; k < items_.size(); ++k) {
        item i = items_[k];
        if (i.index >= 0 ? i.index != index : !same_short_name(name, i.name)) continue;
        i.found = take = true;
        items_.put(k, i);
    }
    return take;
}

bool entry_selection::any_missing() const
{
    for (std::size_t k = 0; k < items_.size(); ++k)
        if (!items_[k].found) return true;
    return false;
}

}  // namespace vordant
