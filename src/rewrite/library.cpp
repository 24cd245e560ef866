// Putting driver files in a set file and taking entries out of it, as plans on one edit.
#include "rewrite/library.h"

#include <string_view>

#include "base/ascii.h"
#include "images/families.h"
#include "setfile/manager_policy.h"

namespace vordant {

namespace {

// An entry taken out; a removal of an ordinary entry is merged with the one before when it was
// of the same name.
void removed(record_list<library_change>& done, const LIBRARY_HEADER& e)
{
    const bool manager = family_named(e.shortname) != nullptr;
    if (!manager && !done.empty()) {
        library_change last = done[done.size() - 1];
        if (last.what == library_change::kind::removed && !last.manager && last.name == e.shortname) {
            ++last.count;
            done.put(done.size() - 1, last);
            return;
        }
    }
    library_change c{library_change::kind::removed, e.shortname};
    c.manager = manager;
    c.version = e.dh.quildor_version;
    done.push_back(c);
}

// Begins the edit of a library run: the set file read whole, and fit to be rewritten by one. A
// file that is no set file is named by its first finding, as one unfit; a directory whose read
// failed is that failure, with its reason, not a directory cut short.
bool begun(set_file_edit& edit, const std::string& path, std::int16_t room, bool may_be_missing,
           library_outcome& r)
{
    if (edit.begin(path, room, may_be_missing, true)) return true;
    const failure& f = edit.failed();
    r.what =
        f.what == failure::step::check && f.met == failure::detail::none ? outcome::unfit : outcome::failed;
    r.first = edit.set().first_unfit();
    r.failed = f;
    return false;
}

outcome written(set_file_edit& edit, const std::vector<driver_file>* files, library_outcome& r)
{
    if (edit.write(0, files) && edit.commit()) return outcome::done;
    r.failed = edit.failed();
    return outcome::failed;
}

outcome plan_add(set_file_edit& edit, const std::vector<driver_file>& files, library_outcome& r)
{
    record_list<library_change>& done = r.done;
    directory_plan& plan = edit.plan();
    if (!plan.with_origins()) {
        r.failed.set_no_memory(failure::step::plan, edit.at().set_file);
        return outcome::failed;
    }
    std::uint16_t origin = 0;
    for (const driver_file& f : files) {
        ++origin;
        LIBRARY_HEADER entry{};
        entry.shortname = f.shortname;
        entry.date = f.date;
        entry.time = f.time;
        entry.dh = f.header;
        const manager_family* family = family_named(f.shortname);
        const bool manager = family != nullptr;
        // The first entry of its name takes it; the others of its name go, and so do the entries
        // that the policy has it take out (for a manager, every entry of either family).
        std::int16_t place = -1;
        LIBRARY_HEADER replaced{};
        for (std::int16_t i = 0; i < plan.count(); ++i) {
            if (plan.taken_out(i)) continue;
            const LIBRARY_HEADER e = plan.get(i);
            const bool same = same_short_name(e.shortname, f.shortname);
            if (same && place < 0) {
                place = i;
                replaced = e;
            } else if (same || verdict_on(run_kind::add, family, e.shortname) == manager_verdict::take_out) {
                removed(done, e);
                plan.take_out(i);
            }
        }
        library_change c{library_change::kind::replaced, f.shortname, f.header.drvsize};
        c.manager = manager;
        c.version = f.header.quildor_version;
        c.replaced = replaced.dh.quildor_version;
        if (place >= 0) {
            plan.put(place, entry, origin);
        } else if (plan.append(entry, origin)) {
            c.what = library_change::kind::added;
        } else {
            return outcome::too_many;
        }
        done.push_back(c);
    }
    return written(edit, &files, r);
}

outcome plan_delete(set_file_edit& edit, entry_selection& chosen, library_outcome& r)
{
    directory_plan& plan = edit.plan();
    for (std::int16_t i = 0; i < plan.count(); ++i) {
        const LIBRARY_HEADER e = plan.get(i);
        if (!chosen.takes(i, e.shortname)) continue;
        removed(r.done, e);
        plan.take_out(i);
    }
    if (chosen.any_missing()) return outcome::missing;
    return written(edit, nullptr, r);
}

}  // namespace

library_outcome add_drivers(const std::string& path, host::directory_lock& lock,
                            const std::vector<driver_file>& files)
{
    library_outcome r;
    set_file_edit edit(lock);
    const auto room = static_cast<std::int16_t>(files.size() > 819 ? 819 : files.size());
    if (begun(edit, path, room, true, r)) r.what = plan_add(edit, files, r);
    return r;
}

library_outcome delete_drivers(const std::string& path, host::directory_lock& lock, entry_selection& chosen)
{
    library_outcome r;
    set_file_edit edit(lock);
    if (begun(edit, path, 0, false, r)) r.what = plan_delete(edit, chosen, r);
    return r;
}

}  // namespace vordant
