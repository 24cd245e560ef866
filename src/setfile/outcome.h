// What a search or a rewrite of a set file for the manager ends in: one value, which the runs
// (front/runs.cpp) turn into the messages and the exit status, in one place.
#pragma once

#include <array>
#include <cstdint>

#include "images/families.h"
#include "setfile/failure.h"

namespace vordant {

enum class [[nodiscard]] outcome{
    done,          // the set file was rewritten and replaced
    found,         // the search found a manager entry
    no_manager,    // the search found none
    kept,          // an update found an equal or later version: nothing written
    other_family,  // an update met the other family's manager: nothing written
    escaped,       // ESC, or no answer, at the removal's question: nothing written
    failed,        // a failure: the set file as it was
};

struct [[nodiscard]] manager_result {
    outcome what = outcome::failed;
    std::int16_t kept = 0;       // a search's: the entries that go on
    std::uint16_t version = 0;   // the version word of the manager entry found last (0 if none), or
                                 // of the one that an update installed (done) or found (kept)
    std::array<char, 8> name{};  // the short name of the manager entry found last, as it stands
    const manager_family* other = nullptr;  // other_family: the family that the update met
    failure failed;                         // failed: what failed, and why
};

}  // namespace vordant
