// The manager search: goes through the directory copy and finds the managers in it.
#include "setfile/search.h"

#include <string_view>

#include "text/print.h"
#include "text/tables.h"

namespace vordant {

search_result find_manager(set_file& set, const places& at, search_for what, removal_question* ask)
{
    using kind = search_for::kind;
    search_result r;
    r.result = outcome::no_manager;
    host::far_array<LIBRARY_HEADER>& copy = set.directory();
    std::int16_t k = 0;
    for (std::int16_t i = 0; i < set.count(); ++i) {
        if (i >= set.entries_read()) {
            err(E_CANNOT_READ, {at.set_file});
            r.result = outcome::failed;
            return r;
        }
        const LIBRARY_HEADER e = copy.get(static_cast<std::size_t>(i));
        // Slot k: kept when k moves on, overwritten when not. A check keeps nothing.
        if (what.what != kind::check && k != i) copy.put(static_cast<std::size_t>(k), e);
        const manager_family* family = family_named(e.shortname);
        if (what.what == kind::update && family && family != what.family) {
            err(family->met_by_other);
            err(family->met_by_other + 1, {at.set_file});
            r.result = outcome::other_family;
            return r;
        }
        if (!family || (what.what == kind::update && family != what.family)) {
            if (what.what != kind::check) ++k;  // an ordinary driver stays in a rewrite
            continue;
        }
        r.result = outcome::found;
        r.version = e.dh.quildor_version;
        r.name = e.shortname;
        if (what.what == kind::update) continue;
        msg(M_FOUND, {std::string_view(e.shortname.data(), e.shortname.size()), version_text(r.version)});
        msg(family->serves);
        if (what.what == kind::check) return r;
        if (ask && !ask->take_out(e)) {
            r.result = outcome::escaped;
            return r;
        }
    }
    // The slots behind the entries that stay are empty again: the update adds its entry there.
    if (what.what != kind::check)
        for (std::int16_t i = k; i < set.count(); ++i)
            copy.put(static_cast<std::size_t>(i), LIBRARY_HEADER{});
    r.kept = k;
    return r;
}

}  // namespace vordant
