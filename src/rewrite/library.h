// The set file as a library of drivers: putting driver files in, taking entries out. Each does
// all its changes in one replacement of the set file, or none; the caller holds the lock of the
// set file's directory, and has checked that the set file is sound enough to be rewritten.
//
// What each did, entry by entry, is in `done`, for the run's lines; only when the result is
// outcome::done has it happened.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "setfile/driver_file.h"
#include "setfile/outcome.h"
#include "setfile/places.h"

namespace vordant {

// One change, or `count` removals of entries that stood one after the other with one name (so
// that the list stays short when many entries of one name go).
struct library_change {
    enum class kind { added, replaced, removed } what;
    std::array<char, 8> name;
    std::uint16_t size = 0;   // the driver's drvsize, for an added or replaced entry
    std::uint16_t count = 1;  // for removals
};

// Puts the driver files in the set file, in their order: each takes the place of the first entry
// with its short name (later ones with that name go), or is appended; a manager takes the place
// of every entry of either family. A set file that does not exist is made. Ends in done,
// too_many (more than 818 entries would stand) or failed (reported with /V only).
enum class add_result { done, too_many, failed };
add_result add_drivers(const places& at, bool set_exists, const std::vector<driver_file>& files,
                       std::vector<library_change>& done);

// Takes every entry with one of the names out (compared without regard to the case of ASCII
// letters); a name that no entry has changes nothing: it is in `missing`, and the result is
// no_manager. Ends in done, no_manager or failed.
outcome delete_drivers(const places& at, const std::vector<std::array<char, 8>>& names,
                       std::vector<library_change>& done, std::vector<std::array<char, 8>>& missing);

}  // namespace vordant
