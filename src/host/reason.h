// The reason of a failed host call, which every owner of the host layer keeps of its own.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Why a host call failed, as the host door saw it: the system's own error number (errno,
// GetLastError, the DOS error code), or what the host layer itself found. Each owner keeps the
// reason of its own last failing call (file::failure, temporary_file::failure,
// directory_lock::failure, body_copy::failure), taken at that call: there is no reason of the
// process as a whole, so a failure can never be told with another call's reason.
struct [[nodiscard]] reason {
    enum class kind : std::uint8_t {
        none,
        system,       // code: the system's error number
        disk_full,    // a write moved fewer bytes than it was given, without an error
        ends_early,   // a read found the end of the file before its count
        not_own,      // what stands under the name is no regular file of one name (a link, ...)
        read_only,    // the file is read-only
        no_memory,    // a block of memory cannot be had
        not_regular,  // what stands under the name is a FIFO, a device or a directory, no file
        in_use,       // another run holds the file as its own (its lock, or its handle unshared)
        changed,      // the file is no longer the one the run read, or the name no longer names it
        injected,     // the test build's fault seam failed the call
    };
    kind what = kind::none;
    std::uint32_t code = 0;
};
// The reason in words: the system's own text on POSIX and Windows, a short table on MS-DOS.
std::string reason_text(reason r);

}  // namespace host
