// What a search or a rewrite of a set file ends in. The runs (front/runs.cpp) turn it into the
// messages and the exit status, in one place.
#pragma once

namespace vordant {

enum class outcome {
    done,          // the set file was rewritten and replaced
    found,         // the search found a manager entry
    no_manager,    // the search found none
    kept,          // an update found an equal or later version: nothing written
    other_family,  // an update met the other family's manager (reported): nothing written
    escaped,       // ESC, or no answer, at the removal's question: nothing written
    failed,        // a failure, reported where it happened: the set file as it was
};

}  // namespace vordant
