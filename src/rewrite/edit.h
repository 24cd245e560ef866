// One edit of a set file: every run that changes a set file (the manager update, the manager
// removal, --add and --delete) goes through it, with a plan of its own.
//
// It owns the whole transaction, and the set file and the new one that it works on:
//   1. begin() opens the set file for a change (setfile/set_file.h): under the lock of its
//      directory, which the first edit of a run takes and the run keeps for its later edits;
//   2. the caller plans on plan(): each entry kept, taken out, replaced or added, and where its
//      body comes from (pinned driver files, read and checked before begin());
//   3. write() squeezes the plan, makes the new set file in the temporary file and copies the
//      bodies; append_body() adds one more at its end (the update's); commit() closes the set
//      file and puts the new one in its place.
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
    explicit set_file_edit(host::directory_lock& lock);
    ~set_file_edit();
    set_file_edit(const set_file_edit&) = delete;
    set_file_edit& operator=(const set_file_edit&) = delete;

    // Opens the set file `path` for a change with room for `room` entries more than it holds,
    // `may_be_missing` and `whole` as setfile/set_file.h says; fails as set_file::open says.
    [[nodiscard]] bool begin(const std::string& path, std::int16_t room, bool may_be_missing = false,
                             bool whole = false);
    bool missing() const { return set_.missing(); }
    set_file& set() { return set_; }
    directory_plan& plan() { return plan_; }
    const places& at() const { return set_.at(); }

    // The new set file of the plan's entries and `extra` provisional ones behind them.
    [[nodiscard]] bool write(std::int16_t extra = 0, const std::vector<driver_file>* files = nullptr);
    std::int32_t end() const { return out_.end(); }
    [[nodiscard]] bool append_body(const host::far_block& body, std::uint16_t n);
    [[nodiscard]] bool commit();

    const failure& failed() const;

private:
    host::directory_lock& lock_;
    set_file set_;
    directory_plan plan_{set_};
    new_set_file out_{set_};
    failure failed_;
};

}  // namespace vordant
