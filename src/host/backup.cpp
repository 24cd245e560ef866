// Replacement through a backup name, and the recovery from an interrupted one, over the system
// calls of the host; each step is a host call of its own for the fault seam.
#include "host/backup.h"

#include "base/paths.h"
#include "host/seam.h"
#include "host/system.h"

namespace host::backup {
namespace {

bool step(const char* name) { return !seam::fail(name); }

bool rename_new(const std::string& from, const std::string& to)
{
    if (!step("rename")) return false;
    if constexpr (seam::counts_calls) {
        const std::string both = from + '\0' + to;
        seam::trace(seam::op::rename, -1, 0, both.data(), both.size());
    }
    return sys::rename_new(from, to);
}

void commit_dir(const std::string& path)
{
    if (step("commit_dir")) sys::commit_dir(path);
}

bool remove_file(const std::string& path)
{
    if (!step("remove") || sys::is_readonly(path)) return false;
    seam::trace(seam::op::unlink, -1, 0, path.c_str(), path.size());
    return sys::remove(path);
}

bool exists(const std::string& path) { return step("exists") && sys::exists(path); }

}  // namespace

bool replace(const std::string& from, const std::string& to)
{
    // A set file made anew has no old one to step aside.
    if (!exists(to)) {
        const bool done = rename_new(from, to);
        commit_dir(to);
        return done;
    }
    const std::string backup = vordant::backup_path(to);
    if (!rename_new(to, backup)) return false;
    commit_dir(to);
    if (!rename_new(from, to)) {
        rename_new(backup, to);  // the old set file back under its name
        commit_dir(to);
        return false;
    }
    commit_dir(to);
    remove_file(backup);  // if it stays, the next run removes it
    commit_dir(to);
    return true;
}

void recover(const std::string& set, const std::string& temp)
{
    const std::string backup = vordant::backup_path(set);
    if (!exists(backup)) return;
    if (exists(set)) {
        remove_file(backup);  // the new set file is in place
    } else if (rename_new(backup, set)) {
        if (exists(temp)) remove_file(temp);  // the old set file is back; the new one goes
    }
    commit_dir(set);
}

}  // namespace host::backup
