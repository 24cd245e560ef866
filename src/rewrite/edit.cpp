// One edit of a set file: the lock and the recovery, the one read, the plan, the new set file.
#include "rewrite/edit.h"

#include "base/paths.h"
#include "host/names.h"
#include "host/recovery.h"
#include "host/traits.h"

namespace vordant {

// Out of line: the MS-DOS program has room for one copy of what making and dropping an edit takes.
set_file_edit::set_file_edit(places& at, host::directory_lock& lock) : at_(at), lock_(lock) {}
set_file_edit::~set_file_edit() = default;

bool set_file_edit::begin(std::int16_t room, bool may_be_missing)
{
    if (!lock_) {
        if (!lock_.take(at_.target, at_.set_file)) {
            // Named as the lock file it is, beside the temporary file.
            failed_.set(failure::step::lock, lock_path(at_.temporary), lock_.failure());
            return false;
        }
        // The set file is looked up again under the lock: a run that made it meanwhile, under a
        // name that differs only in case, made the one that this run reads and replaces.
        if constexpr (host::locate_reads_directories) at_ = locate_places(at_.set_file);
        // A replacement that was stopped halfway (where it goes through a backup) is made whole
        // before the set file is read.
        host::recover(at_.target, at_.temporary);
    }
    if (at_.temporary_found.empty()) locate_temporary(at_);
    missing_ = may_be_missing && !host::exists(at_.found);
    if (missing_ ? !set_.start_empty(at_.set_file, room) : !set_.open(at_, room)) return false;
    plan_.start();
    return true;
}

bool set_file_edit::write(std::int16_t extra, const std::vector<driver_file>* files)
{
    // A run that may not change the directory makes no file there, not even once it may.
    if (lock_.no_turn()) {
        failed_.set(failure::step::make, at_.temporary, lock_.failure());
        return false;
    }
    plan_.compact();
    const std::int16_t n = plan_.count();
    return out_.create(at_, static_cast<std::int16_t>(n + extra)) &&
           out_.copy_bodies(at_, n, {&plan_.origins(), files ? files->data() : nullptr});
}

bool set_file_edit::append_body(const host::far_block& body, std::uint16_t n)
{
    return out_.append_body(body, n);
}

bool set_file_edit::commit() { return out_.commit(at_); }

const failure& set_file_edit::failed() const
{
    if (failed_) return failed_;
    if (set_.failed()) return set_.failed();
    return out_.failed();
}

}  // namespace vordant
