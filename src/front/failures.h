// The one place where a failure becomes words: the error rows that a run prints with /V, and a
// line of standard error for a long option, "vordant: PATH: what failed: reason".
#pragma once

#include "images/families.h"
#include "setfile/failure.h"
#include "text/line.h"
#include "text/print.h"

namespace vordant {

// The error rows of a failure, as a run prints them with /V; `family` is the update's, whose
// row names a carried image that is too old.
void failure_rows(const run_rows& said, const failure& f, const manager_family& family);

// The line of a long option's failure, and that line printed to standard error.
line failure_line(const failure& f);
void report(const failure& f);

}  // namespace vordant
