// The directory lock: the turn that runs take to change the set files of one directory.
#pragma once

#include <cstdint>
#include <string>

#include "host/reason.h"

namespace host {

// What a run hears while it waits for a directory_lock: told once, when it has waited a second,
// with the name that the run's messages show.
class lock_events {
public:
    virtual void waiting(const std::string& shown) = 0;

protected:
    ~lock_events() = default;
};

// The lock of the directory that holds a file: runs that change set files there take it in
// turn, waiting while another run holds it. Only a user who may change the directory can take
// it (a lock file beside the set file, __temp__._$L, which only its holder removes), so that one
// who can merely read the directory holds no run back; a lock file that a run which has ended
// left is taken over. It is given up when the object goes. doc/protocol.md has the protocol.
//
// Calling sequence: directory_lock lock(events); lock.take(file, shown) once, by the first edit
// of the run; the edits after it find it held. Error handling: a take that fails holds nothing,
// leaves what stands under the lock file's name as it was, and keeps its reason in failure().
class directory_lock {
public:
    directory_lock() = default;
    explicit directory_lock(lock_events* told) : told_(told) {}
    directory_lock(directory_lock&& other) noexcept
        : lock_(other.lock_),
          held_(other.held_),
          no_turn_(other.no_turn_),
          told_(other.told_),
          why_(other.why_)
    {
        other.held_ = false;
    }
    directory_lock& operator=(directory_lock&& other) noexcept;
    directory_lock(const directory_lock&) = delete;
    ~directory_lock() { release(); }
    // Takes the lock of the directory that holds `file`, waiting while another run holds it (the
    // events given at construction are told of the wait, with `shown`). False when it cannot be had.
    [[nodiscard]] bool take(const std::string& file, const std::string& shown);
    explicit operator bool() const { return held_; }
    // True where the run may not change the directory: it took no turn, and may make nothing
    // there; failure() then says why.
    bool no_turn() const { return no_turn_; }
    reason failure() const { return why_; }

private:
    void release();

    std::intptr_t lock_ = 0;
    bool held_ = false;
    bool no_turn_ = false;
    lock_events* told_ = nullptr;
    reason why_;
};

}  // namespace host
