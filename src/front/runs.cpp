// The dispatch, the check, the update and removal runs, the removal's question, and the one
// place where what a run ended in becomes its report and its exit status.
#include "front/runs.h"

#include "front/failures.h"
#include "front/probe.h"
#include "front/status.h"
#include "host/directory_lock.h"
#include "host/process.h"
#include "host/recovery.h"
#include "rewrite/operations.h"
#include "setfile/search.h"
#include "text/tables.h"

namespace vordant {

namespace {

// The report and the status of a run that ended in m; `family` is that of the run's release.
int ending(const run& r, const manager_family& family, const manager_result& m)
{
    const run_rows& said = r.said;
    switch (m.what) {
    case outcome::found:  // a check
        return check_status(m.version);
    case outcome::done:
        if (r.kind == run_kind::removal) {
            said.msg(M_REMOVED,
                     {cut_at_blank(std::string_view(m.name.data(), m.name.size())), version_text(m.version)});
            said.msg(M_REMOVED_FROM, {r.set_file});
            return -1;
        }
        [[fallthrough]];
    case outcome::kept: {
        if (m.what == outcome::kept) said.msg(M_NOT_NEWER, {std::string_view(family.shortname, 8)});
        said.msg(M_SET_FILE, {r.set_file});
        said.msg(m.what == outcome::kept ? M_NOT_MODIFIED : M_MODIFIED);
        said.msg(M_CONTAINS, {cut_at_blank(family.shortname), version_text(m.version)});
        said.msg(M_CORRECT_FOR, {release_text(r.rel)});
        return 0;
    }
    case outcome::escaped:  // ESC at the question ends quietly
        return 1;
    case outcome::failed:
        failure_rows(said, m.failed, family);
        break;
    case outcome::no_manager:
    case outcome::other_family:
    case outcome::too_many:  // the ends of the library runs, which no manager run meets
    case outcome::missing:
    case outcome::unfit:
        break;
    }
    said.msg(M_NO_MANAGER, {r.set_file});
    return 1;
}

// The same for a check or a removal: runs of no family of their own, for which that of the
// release stands.
int ending(const run& r, const manager_result& m) { return ending(r, family_of(r.rel), m); }

// What the search finds, with /V: each manager entry, and before a removal takes one out, the
// question: Enter takes it out; ESC, end of input or a read failure stops the run. Without /V,
// nothing is said and every manager entry goes.
class at_console final : public update_events {
public:
    explicit at_console(const run& r) : r_(r) {}
    void updating() override
    {
        r_.said.msg(M_UPDATING, {release_text(r_.rel), family_of(r_.rel).driver_file});
    }
    void met_other(const manager_family& other) override
    {
        r_.said.err(other.met_by_other);
        r_.said.err(other.met_by_other + 1, {r_.set_file});
    }
    void found(const LIBRARY_HEADER& e, const manager_family& family) override
    {
        r_.said.msg(M_FOUND, {std::string_view(e.shortname.data(), e.shortname.size()),
                              version_text(e.dh.quildor_version)});
        r_.said.msg(family.serves);
    }
    bool take_out(const LIBRARY_HEADER&) override
    {
        if (!r_.said.on()) return true;
        constexpr int ENTER = 0x0D;
        constexpr int ESC = 0x1B;
        r_.said.msg(M_PRESS_ENTER, {r_.set_file});
        r_.said.msg(M_PRESS_ESC);
        for (;;) {
            const int key = host::read_key();
            if (key == ENTER) return true;
            if (key == ESC || key < 0) return false;
        }
    }

private:
    const run& r_;
};

// What a run that waits a second for the lock of the set file's directory says under /V.
class waiting_under_v final : public host::lock_events {
public:
    void waiting(const std::string& set_file) override
    {
        say("Waiting for another run that changes the directory of %s...\n\n", {set_file});
    }
} under_v;

host::directory_lock lock_for(const run& r) { return host::directory_lock(r.said.on() ? &under_v : nullptr); }

}  // namespace

int run_check(const run& r)
{
    r.said.msg(M_CHECKING, {r.set_file});
    // Its opening first makes whole a replacement that was stopped halfway (where it goes
    // through a backup), so that no check sees a set file missing.
    set_file set;
    at_console events(r);
    if (!set.open(r.set_file, {purpose::check, nullptr, 1})) {
        manager_result failed;
        failed.failed = set.failed();
        return ending(r, failed);
    }
    return ending(r, find_manager(set, set.at(), {search_for::kind::check}, &events));
}

// Runs that change set files in one directory take turns: the first edit takes the lock, and
// the run holds it across the edits that follow.
int run_removal(run& r)
{
    host::directory_lock lock = lock_for(r);
    at_console events(r);
    return ending(r, remove_managers(r.set_file, lock, &events));
}

int run_update(run& r)
{
    host::directory_lock lock = lock_for(r);
    at_console events(r);
    return ending(r, family_of(r.rel), update_for_release(r.set_file, lock, r.rel, &events));
}

int dispatch(const command_line& cl)
{
    run r;
    r.set_file = cl.setpath;
    r.rel = cl.chosen;
    r.said = run_rows(cl.verbose);
    if (cl.kind == run_kind::check) return run_check(r);
    // An update of no release switch has the release that TBN.DYN's length chooses, or is a check.
    if (cl.kind == run_kind::update && !cl.release_given && !probe(cl, r.rel)) return run_check(r);
    r.kind = cl.kind;
    return r.kind == run_kind::removal ? run_removal(r) : run_update(r);
}

}  // namespace vordant
