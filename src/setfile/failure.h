// What failed in a run that reads or changes a set file: the step, the path it worked on, and
// the system's reason, taken from the host door when the step failed. The path is the caller's
// (the run's places, the set file's own, a name of the extraction), which outlives the value.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace vordant {

struct failure {
    enum class step : std::uint8_t {
        none,
        open,     // the file cannot be opened
        read,     // ... or read
        lock,     // the lock of its directory cannot be had
        make,     // a file of the run's own cannot be made under the name
        write,    // ... or written
        copy,     // the bodies cannot be copied from the set file and the driver files
        replace,  // the new set file cannot take the set file's place
        name,     // a complete file cannot be given its name
        not_set,  // the file holds no set file's header
        refused,  // a driver file that the run may not read from (the set file, the temporary file)
    };
    step what = step::none;
    const std::string* path = nullptr;
    host::reason why;
    explicit operator bool() const { return what != step::none; }
};

// The failure of `s` on `path`, with the reason of the host call that has just failed.
inline failure failed_at(failure::step s, const std::string& path)
{
    return {s, &path, host::last_failure()};
}

}  // namespace vordant
