// A failure in words: the error rows of a run, and a long option's line with the system's reason.
#include "front/failures.h"

#include "text/line.h"
#include "text/tables.h"

namespace vordant {

void failure_rows(const run_rows& said, const failure& f, const manager_family& family)
{
    using step = failure::step;
    using detail = failure::detail;
    constexpr int none = -1;
    // The rows of each step, by what it met: the first names the path where the table says so.
    struct rows {
        int first;
        bool named;
        int second;
    };
    static const rows by_step[] = {
        {none, false, none},                      // none
        {E_CANNOT_OPEN, true, none},              // open
        {E_CANNOT_READ, true, none},              // read
        {E_CANNOT_OPEN, true, none},              // lock
        {E_CANNOT_OPEN, true, none},              // make
        {E_CANNOT_WRITE, false, none},            // write
        {E_CANNOT_WRITE, false, E_CANNOT_WRITE},  // copy: what the body met, then the new file
        {E_CANNOT_RENAME, false, none},           // replace
        {none, false, none},                      // name
        {E_IMPROPER_VERSION, true, none},         // not_set
        {none, false, none},                      // refused
        {none, false, none},                      // check
        {none, false, none},                      // plan
    };
    static_assert(sizeof by_step / sizeof by_step[0] == static_cast<std::size_t>(step::plan) + 1);
    rows r = by_step[static_cast<std::size_t>(f.what)];
    switch (f.met) {
    case detail::none:
    case detail::wrong_version:
        break;
    case detail::no_count:
        r.first = E_CANNOT_READ;
        break;
    case detail::bad_count:  // a count outside 0 to 818, refused as one too large
    case detail::no_memory:
        r = {E_NO_MEMORY, false, r.second};
        break;
    case detail::negative_body:
        r.first = E_SEEK;
        break;
    case detail::too_old:
        r.first = family.too_old;
        break;
    }
    if (r.first == none) return;
    if (r.named)
        said.err(r.first, {f.path});
    else
        said.err(r.first);
    if (r.second != none) said.err(r.second);
}

void report(const failure& f) { failure_line(f).err(); }

}  // namespace vordant
