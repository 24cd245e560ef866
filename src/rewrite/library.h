// The set file as a library of drivers: putting driver files in, taking entries out. Each plans
// its changes on one edit (rewrite/edit.h) that has begun, and makes them in one replacement of
// the set file, or none.
//
// What each did, entry by entry, is in `done`, for the run's lines; only when the result is
// done has it happened. What failed is in the edit's failed().
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rewrite/edit.h"
#include "setfile/driver_file.h"
#include "setfile/selection.h"

namespace vordant {

// One change, or `count` removals of ordinary entries that stood one after the other with one
// name (so that the list stays short when many entries of one name go).
struct library_change {
    enum class kind { added, replaced, removed } what;
    std::array<char, 8> name;
    std::uint16_t size = 0;      // the driver's drvsize, for an added or replaced entry
    std::uint16_t count = 1;     // for removals
    bool manager = false;        // a manager entry: the versions below say which
    std::uint16_t version = 0;   // its version word (of the one put in, or taken out)
    std::uint16_t replaced = 0;  // for a manager put in place of one of its name: that one's version
};

enum class [[nodiscard]] library_result{done, too_many, missing, failed};

// Puts the driver files in the set file, in their order: each takes the place of the first entry
// with its short name (later ones with that name go), or is appended; a manager takes the place
// of every entry of either family (setfile/manager_policy.h). Ends in done, too_many (more than 818 entries
// would stand) or failed.
library_result add_drivers(set_file_edit& edit, const std::vector<driver_file>& files,
                           std::vector<library_change>& done);

// Takes every entry that `chosen` selects out (setfile/selection.h: by short name, compared
// without regard to the case of ASCII letters, or by index); an item that selects no entry
// changes nothing: it is missing from `chosen` afterwards, and the result is missing. Ends in
// done, missing or failed.
library_result delete_drivers(set_file_edit& edit, entry_selection& chosen,
                              std::vector<library_change>& done);

}  // namespace vordant
