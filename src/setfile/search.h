// The manager search: what a set file's directory holds of the two managers, for a check, a
// removal or an update.
//
// Calling sequence: open a set_file, then call find_manager once. It goes through the directory
// copy in order, prints with /V what it finds (message 32 and the releases served, the errors of
// an entry that cannot be read and of the other family's manager), and asks the removal's
// question through `ask` before each manager entry that a removal takes out. A removal and an
// update take the entries that leave out of `plan`, which a check does not need.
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

// Asked before each manager entry that a removal takes out; the front end prints the question and
// waits for the answer. True to take it out, false to stop (ESC, or no answer).
class removal_question {
public:
    virtual bool take_out(const LIBRARY_HEADER& entry) = 0;

protected:
    ~removal_question() = default;
};

// What the search is for: a check, a removal or an update (what each does with a manager entry
// is the policy of setfile/manager_policy.h).
struct search_for {
    using kind = manager_run;  // check, removal or update
    kind what;
    const manager_family* family = nullptr;  // an update's own
};

struct search_result {
    outcome result = outcome::failed;  // found, no_manager, other_family, escaped or failed
    std::int16_t kept = 0;             // the entries that go on
    std::uint16_t version = 0;         // the version word of the manager entry found last, 0 if none
    std::array<char, 8> name{};        // its short name as it stands in the entry
};

search_result find_manager(set_file& set, const places& at, search_for what, removal_question* ask,
                           directory_plan* plan = nullptr);

}  // namespace vordant
