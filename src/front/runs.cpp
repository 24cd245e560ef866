// The dispatch, the check, the update and removal runs, the removal's question, and the one
// place where what a run ended in becomes its report and its exit status.
#include "front/runs.h"

#include "host/host.h"
#include "rewrite/operations.h"
#include "setfile/search.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

namespace {

// What a run saw of the manager, for its report.
struct seen {
    std::uint16_t version = 0;   // the manager's version word
    std::array<char, 8> name{};  // a removed manager's short name, as it stood
};

// The report and the status of a run that ended in o.
int ending(const run& r, outcome o, const seen& m)
{
    switch (o) {
    case outcome::found:  // a check
        return check_status(m.version);
    case outcome::done:
        if (r.op == operation::removal) {
            msg(M_REMOVED,
                {cut_at_blank(std::string_view(m.name.data(), m.name.size())), version_text(m.version)});
            msg(M_REMOVED_FROM, {r.at.set_file});
            return -1;
        }
        [[fallthrough]];
    case outcome::kept: {
        msg(M_SET_FILE, {r.at.set_file});
        msg(o == outcome::kept ? M_NOT_MODIFIED : M_MODIFIED);
        msg(M_CONTAINS, {cut_at_blank(family_of(r.rel).shortname), version_text(m.version)});
        msg(M_CORRECT_FOR, {release_text(r.rel)});
        return 0;
    }
    case outcome::escaped:  // ESC at the question ends quietly
        return 1;
    case outcome::no_manager:
    case outcome::other_family:
    case outcome::failed:
        break;
    }
    msg(M_NO_MANAGER, {r.at.set_file});
    return 1;
}

// The removal's question, asked with /V before each manager entry that leaves the set file:
// Enter takes it out; ESC, end of input or a read failure stops the run.
class ask_at_console final : public removal_question {
public:
    explicit ask_at_console(const std::string& set_file) : set_file_(set_file) {}
    bool take_out(const LIBRARY_HEADER&) override
    {
        constexpr int ENTER = 0x0D;
        constexpr int ESC = 0x1B;
        msg(M_PRESS_ENTER, {set_file_});
        msg(M_PRESS_ESC);
        for (;;) {
            const int key = host::read_key();
            if (key == ENTER) return true;
            if (key == ESC || key < 0) return false;
        }
    }

private:
    const std::string& set_file_;
};

// Runs that change set files in one directory take turns: the first edit takes the lock, and
// the run holds it across the edits that follow.
outcome remove_with_question(run& r, host::directory_lock& lock, seen& m)
{
    ask_at_console ask(r.at.set_file);
    search_result found;
    const outcome o = remove_managers(r.at, lock, verbose() ? &ask : nullptr, found);
    m.version = found.version;
    m.name = found.name;
    return o;
}

// What a run that waits a second for the lock of the set file's directory says under /V.
void waiting_under_v(const std::string& set_file)
{
    if (verbose()) say("Waiting for another run that changes the directory of %s...\n\n", {set_file});
}

}  // namespace

int run_check(const run& r)
{
    // A replacement that was stopped halfway (where it goes through a backup) is made whole
    // first, so that no check sees a set file missing.
    host::recover(r.at.target, r.at.temporary);
    msg(M_CHECKING, {r.at.set_file});
    set_file set;
    search_result found;
    if (set.open(r.at)) found = find_manager(set, r.at, {search_for::kind::check}, nullptr);
    return ending(r, found.result, {found.version, found.name});
}

int run_removal(run& r)
{
    host::directory_lock lock(waiting_under_v);
    seen m;
    return ending(r, remove_with_question(r, lock, m), m);
}

int run_update(run& r)
{
    host::directory_lock lock(waiting_under_v);
    seen m;
    for (bool other_removed = false;;) {
        msg(M_UPDATING, {release_text(r.rel), family_of(r.rel).driver_file});
        const outcome o = update_manager(r.at, lock, r.rel, m.version);
        if (o != outcome::other_family) return ending(r, o, m);
        // The other family's manager goes first, and the update runs once more; a second meeting
        // with it (which the held lock rules out) ends the run as a failure.
        if (other_removed) return ending(r, outcome::failed, m);
        other_removed = true;
        seen removed;
        const outcome gone = remove_with_question(r, lock, removed);
        if (gone != outcome::done) return ending(r, gone == outcome::escaped ? gone : outcome::failed, m);
    }
}

int dispatch(const command_line& cl)
{
    run r;
    r.at = locate_places(cl.setpath);
    r.rel = cl.chosen;
    switch (cl.run_mode) {
    case mode::check:
        return run_check(r);
    case mode::removal:
        r.op = operation::removal;
        break;
    case mode::given:
        r.op = operation::update;
        break;
    case mode::automatic:
        if (!probe(cl, r.rel)) return run_check(r);
        r.op = operation::update;
        break;
    }
    return r.op == operation::removal ? run_removal(r) : run_update(r);
}

}  // namespace vordant
