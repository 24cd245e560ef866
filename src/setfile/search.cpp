// The manager search: goes through the directory copy and finds the managers in it.
#include "setfile/search.h"

namespace vordant {

// Jumps through the directory copy from one manager key match to the next, and the policy's
// verdict settles each. A refusal or a report ends the walk at once, and a kept entry is passed
// over. Otherwise an update marks the entry in the plan without telling the events, while a
// removal asks them first. Marking moves nothing, so indices hold for the whole walk.
manager_result find_manager(set_file& set, const places& at, search_for what, search_events* events,
                            directory_plan* plan)
{
    using kind = search_for::kind;
    manager_result r;
    r.what = outcome::no_manager;
    const host::far_array<LIBRARY_HEADER>& copy = set.directory();
    // The managers are found in the directory copy where it lies; only they are taken out of it.
    std::int16_t read = set.entries_read() < set.count() ? set.entries_read() : set.count();
    if (read < 0) read = 0;
    for (std::int16_t i = 0;; ++i) {
        i = static_cast<std::int16_t>(host::far_find(copy.bytes(), static_cast<std::size_t>(i),
                                                     static_cast<std::size_t>(read), sizeof(LIBRARY_HEADER),
                                                     manager_keys(), manager_key_count));
        // No match is left among the entries read. With 10 counted and 7 read, the last 3 could
        // still hold a manager, so the result is a failure even if one was found earlier.
        if (i == read) {
            if (read >= set.count()) break;
            r.failed.set(failure::step::read, at.set_file, set.contents().failure());
            r.what = outcome::failed;
            return r;
        }
        const LIBRARY_HEADER e = copy.get(static_cast<std::size_t>(i));
        const manager_family* family = family_named(e.shortname);
        const manager_verdict verdict = verdict_on(what.what, what.family, family);
        // Marks made before a refusal stay in the plan.
        if (verdict == manager_verdict::refuse) {
            r.other = family;
            r.what = outcome::other_family;
            return r;
        }
        if (verdict == manager_verdict::keep) continue;
        r.what = outcome::found;
        r.version = e.dh.quildor_version;
        r.name = e.shortname;
        if (what.what == kind::update) {
            if (plan) plan->take_out(i);
            continue;
        }
        if (events) events->found(e, *family);
        if (verdict == manager_verdict::report) return r;
        if (events && !events->take_out(e)) {
            r.what = outcome::escaped;
            return r;
        }
        if (plan) plan->take_out(i);
    }
    // The early returns leave this count at 0.
    r.kept = plan ? plan->kept() : 0;
    return r;
}

}  // namespace vordant
