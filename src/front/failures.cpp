// A failure of a long option in words, with the system's reason.
#include "front/failures.h"

#include "text/line.h"

namespace vordant {

void report(const failure& f)
{
    const char* what = "cannot be read";
    switch (f.what) {
    case failure::step::open:
        what = "cannot be opened";
        break;
    case failure::step::lock:
        what = "its directory cannot be locked";
        break;
    case failure::step::make:
        what = "cannot be made";
        break;
    case failure::step::write:
        what = "cannot be written";
        break;
    case failure::step::copy:
        what = "its bodies cannot be copied";
        break;
    case failure::step::replace:
        what = "cannot be replaced";
        break;
    case failure::step::name:
        what = "cannot be given its name";
        break;
    case failure::step::not_set:
        problem().text(f.path).text(": is not a set file").err();
        return;
    case failure::step::refused:
        what = "may not be read";
        break;
    case failure::step::none:
    case failure::step::read:
        break;
    }
    problem().text(f.path).text(": ").text(what).text(": ").text(host::reason_text(f.why)).err();
}

}  // namespace vordant
