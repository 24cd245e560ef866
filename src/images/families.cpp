// The table of the two manager families and of the releases they serve.
#include "images/families.h"

#include "images/image_limits.h"
#include "images/images.h"
#include "text/ascii.h"
#include "text/tables.h"

namespace vordant {

const manager_family quildor = {"QUILDOR ",
                                "QUILDOR.DRV",
                                quildor_image.data(),
                                QUIL_MIN_VERSION,
                                0x12E6 /* 6 July 1989 */,
                                0x5B94 /* 11:28:40 */,
                                E_QUILDOR_TOO_OLD,
                                E_QUILDOR_IN_SET,
                                M_FOR_QUILDOR};
const manager_family pelldor = {"PELLDOR ", "PELLDOR.DRV",     pelldor_image.data(), EXE_MIN_VERSION, 0x12E6,
                                0x5B94,     E_PELLDOR_TOO_OLD, E_PELLDOR_IN_SET,     M_FOR_PELLDOR};

const char* release_text(release r)
{
    switch (r) {
    case release::r2_0:
        return "2.0";
    case release::r2_01:
        return "2.01";
    case release::r2_2:
        break;
    }
    return "2.2";
}

const manager_family& family_of(release r) { return r == release::r2_2 ? pelldor : quildor; }

const std::uint8_t* select_image(release r) { return family_of(r).image; }

const manager_family* family_named(const std::array<char, 8>& shortname)
{
    // The search asks this of every entry, and the first letter turns almost all away at once:
    // the families' names begin with different letters.
    const char first = ascii::upper(shortname[0]);
    const manager_family* f = first == quildor.shortname[0]   ? &quildor
                              : first == pelldor.shortname[0] ? &pelldor
                                                              : nullptr;
    if (!f ||
        !ascii::same_ignoring_case(std::string_view(shortname.data(), 8), std::string_view(f->shortname, 8)))
        return nullptr;
    return f;
}

std::string_view cut_at_blank(std::string_view name)
{
    const std::size_t blank = name.find(' ');
    return blank == std::string_view::npos ? name : std::string_view(name.data(), blank);
}

}  // namespace vordant
