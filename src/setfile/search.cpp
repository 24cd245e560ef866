// The manager search: goes through the directory copy and finds the managers in it.
#include "setfile/search.h"

#include <string_view>

#include "setfile/entry_chunk.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

search_result find_manager(set_file& set, const places& at, search_for what, removal_question* ask,
                           directory_plan* plan)
{
    using kind = search_for::kind;
    search_result r;
    r.result = outcome::no_manager;
    const host::far_array<LIBRARY_HEADER>& copy = set.directory();
    entry_chunk chunk;
    for (std::int16_t i = 0; i < set.count(); ++i) {
        if (i >= set.entries_read()) {
            err(E_CANNOT_READ, {at.set_file});
            r.result = outcome::failed;
            return r;
        }
        if (i % entry_chunk::size == 0) chunk.load(copy, i, set.entries_read());
        const LIBRARY_HEADER& e = chunk[i % entry_chunk::size];
        const manager_family* family = family_named(e.shortname);
        if (what.what == kind::update && family && family != what.family) {
            err(family->met_by_other);
            err(family->met_by_other + 1, {at.set_file});
            r.result = outcome::other_family;
            return r;
        }
        if (!family) continue;
        r.result = outcome::found;
        r.version = e.dh.quildor_version;
        r.name = e.shortname;
        if (what.what == kind::update) {
            if (plan) plan->take_out(i);
            continue;
        }
        msg(M_FOUND, {std::string_view(e.shortname.data(), e.shortname.size()), version_text(r.version)});
        msg(family->serves);
        if (what.what == kind::check) return r;
        if (ask && !ask->take_out(e)) {
            r.result = outcome::escaped;
            return r;
        }
        if (plan) plan->take_out(i);
    }
    r.kept = plan ? plan->kept() : 0;
    return r;
}

}  // namespace vordant
