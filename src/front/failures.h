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

// The line of a long option's failure; and that line printed to standard error. (Inline: the
// MS-DOS program, which has no library, keeps the one copy inside report.)
[[gnu::always_inline]] inline line failure_line(const failure& f)
{
    static const char* const what[] = {
        ": cannot be read: ",     ": cannot be opened: ",         ": cannot be read: ",
        ": cannot be locked: ",  // the lock file, as the lock of its directory
        ": cannot be made: ",     ": cannot be written: ",        ": its bodies cannot be copied: ",
        ": cannot be replaced: ", ": cannot be given its name: ", ": is not a set file",
        ": may not be read: ",    ": cannot be checked: ",        ": cannot be changed: ",
    };
    static_assert(sizeof what / sizeof what[0] == static_cast<std::size_t>(failure::step::plan) + 1);
    line l = problem();
    l.name(f.path).text(what[static_cast<std::size_t>(f.what)]);
    if (f.what != failure::step::not_set) l.text(host::reason_text(f.why));
    return l;
}
void report(const failure& f);

}  // namespace vordant
