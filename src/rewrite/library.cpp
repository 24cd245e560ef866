// Putting driver files in a set file and taking entries out of it, as plans on one edit.
#include "rewrite/library.h"

#include <string_view>

#include "images/families.h"
#include "setfile/manager_policy.h"
#include "text/ascii.h"

namespace vordant {

namespace {

// An entry taken out; a removal of an ordinary entry is merged with the one before when it was
// of the same name.
void removed(std::vector<library_change>& done, const LIBRARY_HEADER& e)
{
    const bool manager = family_named(e.shortname) != nullptr;
    if (!manager && !done.empty() && done.back().what == library_change::kind::removed &&
        !done.back().manager && done.back().name == e.shortname) {
        ++done.back().count;
        return;
    }
    library_change c{library_change::kind::removed, e.shortname};
    c.manager = manager;
    c.version = e.dh.quildor_version;
    done.push_back(c);
}

library_result written(set_file_edit& edit, const std::vector<driver_file>* files)
{
    return edit.write(0, files) && edit.commit() ? library_result::done : library_result::failed;
}

}  // namespace

library_result add_drivers(set_file_edit& edit, const std::vector<driver_file>& files,
                           std::vector<library_change>& done)
{
    directory_plan& plan = edit.plan();
    if (!plan.with_origins()) return library_result::failed;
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
        const manager_run run = manager ? manager_run::add_manager : manager_run::add_driver;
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
            } else if (same || verdict_on(run, family, e.shortname) == manager_verdict::take_out) {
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
            return library_result::too_many;
        }
        done.push_back(c);
    }
    return written(edit, &files);
}

library_result delete_drivers(set_file_edit& edit, entry_selection& chosen, std::vector<library_change>& done)
{
    directory_plan& plan = edit.plan();
    if (edit.set().entries_read() < edit.set().count()) return library_result::failed;
    for (std::int16_t i = 0; i < plan.count(); ++i) {
        const LIBRARY_HEADER e = plan.get(i);
        if (!chosen.takes(i, e.shortname)) continue;
        removed(done, e);
        plan.take_out(i);
    }
    if (chosen.any_missing()) return library_result::missing;
    return written(edit, nullptr);
}

}  // namespace vordant
