// The failure value's members, out of line.
#include "setfile/failure.h"

namespace vordant {

// Fills failure values by two routes: failed_at builds a new one to return, while set and
// set_no_memory overwrite one the caller already holds.
failure::failure() = default;
failure::failure(step s, detail d, const std::string& p, host::reason r) : what(s), met(d), path(p), why(r) {}
failure::failure(const failure& other) = default;
failure::failure(failure&& other) noexcept = default;
failure& failure::operator=(const failure& other) = default;
failure& failure::operator=(failure&& other) noexcept = default;
failure::~failure() = default;

// Assigns all four fields, so no detail or path of an earlier failure lingers.
void failure::set(step s, const std::string& p, host::reason r, detail d)
{
    what = s;
    met = d;
    path = p;
    why = r;
}

void failure::set_no_memory(step s, const std::string& p)
{
    set(s, p, {host::reason::kind::no_memory}, detail::no_memory);
}

failure failed_at(failure::step s, const std::string& path, host::reason why, failure::detail met)
{
    // The braces follow the constructor's order, where met comes second, not last as in the
    // parameters here.
    return {s, met, path, why};
}

}  // namespace vordant
