// The table of the two manager families and of the releases they serve.
#include "images/families.h"

#include "base/ascii.h"
#include "images/image_limits.h"
#include "images/images.h"

namespace vordant {

namespace {

// The families' short names, for the table and for the keys that find them.
constexpr char quildor_name[] = "QUILDOR ";
constexpr char pelldor_name[] = "PELLDOR ";

}  // namespace

const manager_family quildor = {quildor_name,
                                "QUILDOR.DRV",
                                quildor_image.data(),
                                QUIL_MIN_VERSION,
                                0x12E6 /* 6 July 1989 */,
                                0x5B94 /* 11:28:40 */,
                                quildor_rows.too_old,
                                quildor_rows.met_by_other,
                                quildor_rows.serves};
const manager_family pelldor = {
    pelldor_name, "PELLDOR.DRV",        pelldor_image.data(),      EXE_MIN_VERSION,    0x12E6,
    0x5B94,       pelldor_rows.too_old, pelldor_rows.met_by_other, pelldor_rows.serves};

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

namespace {

constexpr host::far_key key_of(const char* name)
{
    host::far_key k{};
    for (int i = 0; i < 8; ++i) {
        const char lower = ascii::lower(name[i]);
        const std::uint32_t fold = lower != ascii::upper(name[i]) ? 0x20 : 0;
        k.bytes[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(lower)) << (8 * (i % 4));
        k.fold[i / 4] |= fold << (8 * (i % 4));
    }
    return k;
}

}  // namespace

const host::far_key* manager_keys()
{
    static constexpr host::far_key keys[manager_key_count] = {key_of(quildor_name), key_of(pelldor_name)};
    return keys;
}

std::string_view cut_at_blank(std::string_view name)
{
    const std::size_t blank = name.find(' ');
    return blank == std::string_view::npos ? name : std::string_view(name.data(), blank);
}

}  // namespace vordant
