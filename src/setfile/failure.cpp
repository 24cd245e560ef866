// The failure value's members, out of line.
#include "setfile/failure.h"

namespace vordant {

failure::failure() = default;
failure::failure(step s, detail d, const std::string& p, host::reason r) : what(s), met(d), path(p), why(r) {}
failure::failure(const failure& other) = default;
failure::failure(failure&& other) noexcept = default;
failure& failure::operator=(const failure& other) = default;
failure& failure::operator=(failure&& other) noexcept = default;
failure::~failure() = default;

failure failed_at(failure::step s, const std::string& path, host::reason why, failure::detail met)
{
    return {s, met, path, why};
}

failure out_of_memory(failure::step s, const std::string& path)
{
    return {s, failure::detail::no_memory, path, {host::reason::kind::no_memory}};
}

}  // namespace vordant
