// The set file as a library of drivers: putting driver files in, taking entries out. Each is one
// edit (rewrite/edit.h) under the lock of the set file's directory, which the run holds across
// its edits (taken by the first): it reads the set file, refuses one that is unfit to be
// rewritten, plans its changes and makes them in one replacement of the set file, or none. It
// prints nothing: what it did, entry by entry, and what it ends in are one value.
//
// Error handling: unfit names the set file's first finding that a rewrite cannot cope with (a
// file that is no set file among them); failed carries the failure of the step that failed, with
// the reason of its own host call, plan or check with no_memory where the memory of the plan, or
// of the check of the set file, cannot be had. In each, and in too_many and missing, the set
// file is as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rewrite/edit.h"
#include "setfile/driver_file.h"
#include "setfile/finding.h"
#include "setfile/outcome.h"
#include "setfile/record_list.h"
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

struct [[nodiscard]] library_outcome : result {
    record_list<library_change> done;  // what it did (done) or would have done
    finding first;                     // unfit: the first finding that stands in the way
};

// Puts the driver files in the set file `path` (as typed and completed), in their order: each takes the place
// of the first entry with its short name (later ones with that name go), or is appended; a manager takes the
// place of every entry of either family (setfile/manager_policy.h). A set file that does not exist is made.
// Ends in done, too_many (more than 818 entries would stand), unfit, no_memory or failed.
library_outcome add_drivers(const std::string& path, host::directory_lock& lock,
                            const std::vector<driver_file>& files);

// Takes every entry that `chosen` selects out (setfile/selection.h: by short name, compared
// without regard to the case of ASCII letters, or by index); an item that selects no entry
// changes nothing: it is missing from `chosen` afterwards, and the result is missing. Ends in
// done, missing, unfit, no_memory or failed.
library_outcome delete_drivers(const std::string& path, host::directory_lock& lock, entry_selection& chosen);

}  // namespace vordant
