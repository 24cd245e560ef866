// A failure of a long option in words, with the system's reason.
#include "front/failures.h"

#include "text/line.h"

namespace vordant {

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
    l.name(f.path ? *f.path : std::string()).text(what[static_cast<std::size_t>(f.what)]);
    if (f.what != failure::step::not_set) l.text(host::reason_text(f.why));
    l.err();
}

}  // namespace vordant
