// Driver files (NAME.DRV): a driver as a set file keeps it, its 64-byte header and then its body,
// in a file of its own; and the names between driver files and directory entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/far_memory.h"
#include "host/reason.h"
#include "images/driver_header.h"
#include "setfile/places.h"

namespace vordant {

// The one rule of short names, for the two things that give one:
// - a name of the command line that selects entries (--extract, --delete): taken as it stands, in
//   its case, any character but a dot and a path's separators (\ / :), which would make it a
//   file's name or path;
// - a driver file's name (--add): its base name (no directory, no extension), of the characters
//   that MS-DOS names take, in upper case.
// Either gives 1 to 8 characters, filled out with blanks to 8; false when it gives none.
enum class short_name_from : std::uint8_t { entry_name, file_name };
[[nodiscard]] bool short_name(std::string_view given, short_name_from from, std::array<char, 8>& shortname);

// The file an entry is extracted to: its short name without the trailing blanks, and ".DRV". A
// short name that is no valid file name on every host (a blank inside, a character that MS-DOS
// names do not take, a device name such as CON) gives a safe name instead: each such character
// becomes "_", and a device name gets "_" in front. `made_safe` tells which.
std::string drv_file_name(const std::array<char, 8>& shortname, bool& made_safe);

// True when two short names are one, compared without regard to the case of ASCII letters.
bool same_short_name(const std::array<char, 8>& a, const std::array<char, 8>& b);

// A short name as a line shows it: without its trailing blanks, in quotes when anything in it
// needs them, and what does not print as ".".
std::string shown_name(const std::array<char, 8>& shortname);

// A driver file, read whole and checked: opened once, its bytes kept, so that what was checked is
// what a set file stores.
struct driver_file {
    std::array<char, 8> shortname{};
    DRIVER_HEADER header{};
    std::uint16_t date = 0;  // its modification time, the entry's date and time
    std::uint16_t time = 0;
    host::far_block bytes;  // the whole file: the header, then the body
    host::reason why;       // why it cannot be opened or read
};

enum class [[nodiscard]] driver_check{
    ok,
    bad_name,       // the name makes no short name
    cannot_open,    // it cannot be opened
    cannot_read,    // ... or read (its reason in `why`)
    too_short,      // shorter than the 64-byte header
    too_long,       // longer than 65,535 bytes
    size_mismatch,  // its header's drvsize is not its length
    is_set_file,    // it is the set file that the run changes
    is_temporary,   // it is that set file's temporary file, which the run makes anew
};

// Reads the driver file `given` and checks it, before anything is written; `at` are the places
// of the set file that it goes into.
driver_check read_driver_file(const std::string& given, const places& at, driver_file& into);

// The driver files that --add (and the C interface's add) puts in the set file `setpath`, `count`
// of them, `given` as the caller names them: each read whole and checked (read_driver_file), in
// their order, against the set file's places, before the lock is taken and before anything is
// written; the add's edit looks the places up again under the lock. It stops at the first that
// cannot go in.
struct [[nodiscard]] drivers_to_add {
    std::vector<driver_file> files;       // one for each name given
    int refused = 0;                      // the index of that first one; the count when none
    driver_check why = driver_check::ok;  // ok: every one can go in
};
drivers_to_add read_driver_files(const std::string& setpath, int count, const char* const* given);

}  // namespace vordant
