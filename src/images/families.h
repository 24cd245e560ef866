// The two manager families, QUILDOR and PELLDOR, and the Tabulon releases they serve: everything
// the program knows of each, in one table that every other place reads.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/far_memory.h"

namespace vordant {

// The rows of the message and error tables (text/tables.h, a layer above) that a family's events
// print, as plain numbers: the tables are the front's words, and text/tables.cpp asserts that
// each number is the row it names there.
struct family_rows {
    int too_old;       // the carried image is below min_version
    int met_by_other;  // an update for the other family meets it (the row after it names the set file)
    int serves;        // the releases it serves
};
constexpr family_rows quildor_rows = {11, 6, 33};
constexpr family_rows pelldor_rows = {12, 8, 34};

struct manager_family {
    const char* shortname;      // the entry's short name: 8 characters, its trailing blank included
    const char* driver_file;    // the driver's file name, as message 26 names it
    const std::uint8_t* image;  // the carried image (images/images.h)
    std::uint16_t min_version;  // the least version of the carried image that the update accepts
    std::uint16_t date;         // the MS-DOS date and time of the entry that the update adds
    std::uint16_t time;
    int too_old;       // the error row when the carried image is below min_version
    int met_by_other;  // the error row when an update for the other family meets it (the
                       // row after it names the set file)
    int serves;        // the message row that names the releases it serves
};

extern const manager_family quildor;
extern const manager_family pelldor;

// The Tabulon releases; each is served by one family.
enum class release : std::uint8_t { r2_0, r2_01, r2_2 };

// "2.0", "2.01" or "2.2".
const char* release_text(release r);
const manager_family& family_of(release r);
// The carried image for a release: PELLDOR's for 2.2, QUILDOR's for the others.
const std::uint8_t* select_image(release r);

// The family whose short name an entry bears (compared over 8 characters without regard to the
// case of ASCII letters), or null for an ordinary driver.
const manager_family* family_named(const std::array<char, 8>& shortname);

// The two families' short names as keys of host::far_find, matching them in any case of their
// letters: a pass over a directory copy for the entries that family_named may name.
constexpr std::size_t manager_key_count = 2;
const host::far_key* manager_keys();

// A short name as printed: cut at its first blank.
std::string_view cut_at_blank(std::string_view name);

}  // namespace vordant
