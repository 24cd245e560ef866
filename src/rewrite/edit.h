// One edit of a set file: every run that changes a set file (the manager update, the manager
// removal, --add and --delete) goes through it, with a plan of its own.
//
// It owns the whole transaction:
//   1. begin() takes the lock of the set file's directory where the run holds none yet (the run
//      keeps it for its later edits), and makes a replacement that was cut short whole again
//      under it; then reads the set file once, through the one reader (setfile/set_file.h);
//   2. the caller plans on plan(): each entry kept, taken out, replaced or added, and where its
//      body comes from (pinned driver files, read and checked before begin());
//   3. write() squeezes the plan, makes the new set file in the temporary file and copies the
//      bodies; append_body() adds one more at its end (the update's); commit() puts it in the
//      set file's place.
// Error handling: a step that fails keeps its failure (the step, the path and the reason of its
// own host call) in failed(), and gives false; nothing is printed. Whatever was not committed is
// discarded when the edit goes: the temporary file is removed and the set file is as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "host/directory_lock.h"
#include "host/far_memory.h"
#include "rewrite/new_set_file.h"
#include "setfile/driver_file.h"
#include "setfile/failure.h"
#include "setfile/places.h"
#include "setfile/plan.h"
#include "setfile/set_file.h"

namespace vordant {

class set_file_edit {
public:
    set_file_edit(places& at, host::directory_lock& lock);
    ~set_file_edit();
    set_file_edit(const set_file_edit&) = delete;
    set_file_edit& operator=(const set_file_edit&) = delete;

    // Room for `room` entries more than the set file holds. A lock that cannot be had fails as
    // lock; the set file's read fails as set_file::open says. With `may_be_missing`, a set file
    // that does not exist begins empty (missing() then tells).
    [[nodiscard]] bool begin(std::int16_t room, bool may_be_missing = false);
    bool missing() const { return missing_; }
    set_file& set() { return set_; }
    directory_plan& plan() { return plan_; }
    const places& at() const { return at_; }

    // The new set file of the plan's entries and `extra` provisional ones behind them.
    [[nodiscard]] bool write(std::int16_t extra = 0, const std::vector<driver_file>* files = nullptr);
    std::int32_t end() const { return out_.end(); }
    [[nodiscard]] bool append_body(const host::far_block& body, std::uint16_t n);
    [[nodiscard]] bool commit();

    const failure& failed() const;

private:
    places& at_;
    host::directory_lock& lock_;
    set_file set_;
    directory_plan plan_{set_};
    new_set_file out_{set_};
    failure failed_;
    bool missing_ = false;
};

}  // namespace vordant
