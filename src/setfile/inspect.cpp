// The manager names that the integrity check counts.
#include "setfile/inspect.h"

#include <string_view>

#include "text/ascii.h"
#include "text/tables.h"

namespace vordant {

bool is_manager_name(const std::array<char, 8>& shortname)
{
    const std::string_view n(shortname.data(), shortname.size());
    return ascii::same_ignoring_case(n, std::string_view(sname[0], 8)) ||
           ascii::same_ignoring_case(n, std::string_view(sname[2], 8));
}

}  // namespace vordant
