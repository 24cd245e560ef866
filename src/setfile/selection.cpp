// The entries that a library run takes: by short name or by index.
#include "setfile/selection.h"

#include "setfile/driver_file.h"

namespace vordant {

bool entry_selection::takes(std::int32_t index, const std::array<char, 8>& name)
{
    bool take = items_.empty();
    for (item& i : items_) {
        if (i.index >= 0 ? i.index == index : same_short_name(name, i.name)) i.found = take = true;
    }
    return take;
}

bool entry_selection::any_missing() const
{
    for (const item& i : items_)
        if (!i.found) return true;
    return false;
}

}  // namespace vordant
