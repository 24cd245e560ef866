// A failure in words: the error rows of a run, and a long option's line with the system's reason.
#include "front/failures.h"

#include "text/line.h"
#include "text/tables.h"

namespace vordant {

void failure_rows(const run_rows& said, const failure& f, const manager_family& family)
{
    using step = failure::step;
    using detail = failure::detail;
    const bool no_memory = f.met == detail::no_memory;
    switch (f.what) {
    case step::open:
    case step::lock:
    case step::make:
        said.err(E_CANNOT_OPEN, {f.path});
        break;
    case step::not_set:
        if (f.met == detail::wrong_version)
            said.err(E_IMPROPER_VERSION, {f.path});
        else if (f.met == detail::no_count)
            said.err(E_CANNOT_READ, {f.path});
        else
            said.err(E_NO_MEMORY);  // a count outside 0 to 818, refused as one too large
        break;
    case step::read:
        if (no_memory)
            said.err(E_NO_MEMORY);
        else
            said.err(E_CANNOT_READ, {f.path});
        break;
    case step::write:
        said.err(no_memory ? E_NO_MEMORY : E_CANNOT_WRITE);
        break;
    case step::copy:
        // What the body met, then that the new set file cannot be written.
        said.err(no_memory ? E_NO_MEMORY : f.met == detail::negative_body ? E_SEEK : E_CANNOT_WRITE);
        said.err(E_CANNOT_WRITE);
        break;
    case step::replace:
        said.err(E_CANNOT_RENAME);
        break;
    case step::refused:
        if (f.met == detail::too_old) said.err(family.too_old);
        break;
    case step::none:
    case step::name:
        break;
    }
}

void report(const failure& f)
{
    static const char* const what[] = {
        ": cannot be read: ",
        ": cannot be opened: ",
        ": cannot be read: ",
        ": its directory cannot be locked: ",
        ": cannot be made: ",
        ": cannot be written: ",
        ": its bodies cannot be copied: ",
        ": cannot be replaced: ",
        ": cannot be given its name: ",
        ": is not a set file",
        ": may not be read: ",
    };
    static_assert(sizeof what / sizeof what[0] == static_cast<std::size_t>(failure::step::refused) + 1);
    line l = problem();
    l.name(f.path).text(what[static_cast<std::size_t>(f.what)]);
    if (f.what != failure::step::not_set) l.text(host::reason_text(f.why));
    l.err();
}

}  // namespace vordant
