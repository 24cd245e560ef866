// What every call of the core ends in: one shape, result, of how it ended and, when it failed,
// the one failure value (the step, the path and the system's reason), which each call's own
// facts extend. The runs (front/) turn it into the messages and the exit status.
//
// Error handling: a result whose outcome is failed holds its failure; an unfit one holds the
// check's (setfile/set_file.h); any other holds none. Ownership: a result owns all it holds (the
// failure's path by value), and is made by the call in the caller's place.
#pragma once

#include <array>
#include <cstdint>

#include "images/families.h"
#include "setfile/failure.h"

namespace vordant {

enum class [[nodiscard]] outcome{
    done,          // the set file was rewritten and replaced; the check or the extraction is whole
    found,         // the search found a manager entry
    no_manager,    // the search found none
    kept,          // an update found an equal or later version: nothing written
    other_family,  // an update met the other family's manager: nothing written
    escaped,       // ESC, or no answer, at the removal's question: nothing written
    too_many,      // --add: more than 818 entries would stand: nothing written
    missing,       // an item of a selection selects no entry (nothing written by --delete)
    unfit,         // the set file is unfit to be rewritten by --add or --delete: nothing written
    failed,        // a failure, in `failed`: the set file as it was
};

// The shape of every call's end.
struct [[nodiscard]] result {
    outcome what = outcome::failed;
    failure failed;  // failed: what failed, and why
};

// The manager search, the update and the removal.
struct [[nodiscard]] manager_result : result {
    std::int16_t kept = 0;       // a search's: the entries that go on
    std::uint16_t version = 0;   // the version word of the manager entry found last (0 if none), or
                                 // of the one that an update installed (done) or found (kept)
    std::array<char, 8> name{};  // the short name of the manager entry found last, as it stands
    const manager_family* other = nullptr;  // other_family: the family that the update met
};

}  // namespace vordant
