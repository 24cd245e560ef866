// One edit of a set file: the lock and the recovery, the one read, the plan, the new set file.
#include "rewrite/edit.h"

namespace vordant {

// Out of line: the MS-DOS program has room for one copy of what making and dropping an edit takes.
set_file_edit::set_file_edit(host::directory_lock& lock) : lock_(lock) {}
set_file_edit::~set_file_edit() = default;

bool set_file_edit::begin(const std::string& path, std::int16_t room, bool may_be_missing, bool whole)
{
    if (!set_.open(path, {purpose::change, &lock_, room, may_be_missing, whole})) return false;
    plan_.start();
    return true;
}

bool set_file_edit::write(std::int16_t extra, const std::vector<driver_file>* files)
{
    // A run that may not change the directory makes no file there, not even once it may.
    if (lock_.no_turn()) {
        failed_.set(failure::step::make, at().temporary, lock_.failure());
        return false;
    }
    plan_.compact();
    const std::int16_t n = plan_.count();
    return out_.create(at(), static_cast<std::int16_t>(n + extra)) &&
           out_.copy_bodies(at(), n, {&plan_.origins(), files ? files->data() : nullptr});
}

bool set_file_edit::append_body(const host::far_block& body, std::uint16_t n)
{
    return out_.append_body(body, n);
}

bool set_file_edit::commit()
{
    // The set file is read no more: closed before it is replaced, where an open file could not be.
    set_.close();
    return out_.commit(at());
}

const failure& set_file_edit::failed() const
{
    if (failed_) return failed_;
    if (set_.failed()) return set_.failed();
    return out_.failed();
}

}  // namespace vordant
