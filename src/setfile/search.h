// The manager search: what a set file's directory holds of the two managers, for a check, a
// removal or an update.
//
// Calling sequence: open a set_file, then call find_manager once. It goes through the directory
// copy in order. For a check and a removal it tells `events` of each manager entry it finds, and
// a removal asks `events` before each one that it takes out. A removal and an update take the
// entries that leave out of `plan`, which a check does not need. It prints nothing.
//
// Error handling: an entry that the read did not bring (the directory cut short) ends it in
// failed, its failure a read of the set file with the read's reason; an update that meets the
// other family's manager ends in other_family, naming it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "images/families.h"
#include "setfile/manager_policy.h"
#include "setfile/outcome.h"
#include "setfile/plan.h"
#include "setfile/records.h"
#include "setfile/set_file.h"

namespace vordant {

// What the search tells as it goes: the front end words it (with /V) and asks the question.
class search_events {
public:
    // A manager entry that a check or a removal found, of `family`.
    virtual void found(const LIBRARY_HEADER& entry, const manager_family& family) = 0;
    // Asked before each manager entry that a removal takes out: true to take it out, false to
    // stop (ESC, or no answer).
    virtual bool take_out(const LIBRARY_HEADER& entry) = 0;

protected:
    ~search_events() = default;
};

// What the search is for: a check, a removal or an update (what each does with a manager entry
// is the policy of setfile/manager_policy.h).
struct search_for {
    using kind = run_kind;  // check, removal or update
    kind what;
    const manager_family* family = nullptr;  // an update's own
};

// Ends in found, no_manager, other_family, escaped or failed. Without `events`, nothing is told
// and a removal takes out every manager entry.
manager_result find_manager(set_file& set, const places& at, search_for what, search_events* events,
                            directory_plan* plan = nullptr);

}  // namespace vordant
