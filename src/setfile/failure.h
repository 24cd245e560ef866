// What failed in a run that reads or changes a set file: the step, the path it worked on, and
// the system's reason, taken from the owner of the host call that failed (the file, the
// temporary file, the lock, the body copy) at that call. The value owns all of it.
#pragma once

#include <cstdint>
#include <string>

#include "host/reason.h"

namespace vordant {

struct [[nodiscard]] failure {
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
        refused,  // a driver file that the run may not read from (the set file, the temporary file),
                  // or a carried image that the update may not install
        check,    // the integrity check: the set file is one that a rewrite of its entries
                  // cannot cope with (its first such finding is the set file's), or with no_memory
                  // cannot be checked
        plan,     // the plan of a change: with no_memory, its memory cannot be had
    };
    // What the step met, where its words need more than the step: which header word a file that
    // is no set file lacks, memory that cannot be had, a body that lies before the file's start.
    enum class detail : std::uint8_t {
        none,
        wrong_version,  // not_set: the version word is missing or not the set file's
        no_count,       // not_set: the entry count is missing
        bad_count,      // not_set: the count lies outside 0 to 818
        no_memory,      // the memory that the step needs cannot be had
        negative_body,  // copy: a body's drvaddr is negative
        too_old,        // refused: the carried image is older than its family accepts
    };
    step what = step::none;
    detail met = detail::none;
    std::string path;
    host::reason why;
    explicit operator bool() const { return what != step::none; }

    // Out of line (setfile/failure.cpp): the MS-DOS program has room for one copy of each.
    failure();
    failure(step s, detail d, const std::string& p, host::reason r);
    failure(const failure& other);
    failure(failure&& other) noexcept;
    failure& operator=(const failure& other);
    failure& operator=(failure&& other) noexcept;
    ~failure();

    // This failure made that of `s` on `p` in place, and one of memory that cannot be had: where a
    // failure is kept, the 16-bit build spares a value and its move at every call.
    void set(step s, const std::string& p, host::reason r, detail d = detail::none);
    void set_no_memory(step s, const std::string& p);
};

// The failure of `s` on `path`, with the reason of the host call that has just failed.
failure failed_at(failure::step s, const std::string& path, host::reason why,
                  failure::detail met = failure::detail::none);

}  // namespace vordant
