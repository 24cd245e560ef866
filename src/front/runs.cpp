// The dispatch, the check, the update and removal runs, and their one ending.
#include "front/runs.h"

#include <string_view>

#include "host/host.h"
#include "rewrite/operations.h"
#include "rewrite/tempfile.h"
#include "setfile/records.h"
#include "setfile/search.h"
#include "text/print.h"
#include "text/run_state.h"
#include "text/tables.h"

namespace vordant {

namespace {

// The short name as printed: cut at its first blank.
std::string_view cut_at_blank(std::string_view name)
{
    const std::size_t blank = name.find(' ');
    return blank == std::string_view::npos ? name : name.substr(0, blank);
}

// Every run ends here: the directory copy is released and the set file closed.
int end_run(int status)
{
    release_hlist();
    close_fdold();
    return status;
}

// The ending of a removal or an update that did not succeed; ESC at the question ends quietly.
int nodriver(const command_line& cl, std::int16_t result)
{
    if (result != OP_ESCAPED) msg(M_NO_MANAGER, {cl.setpath});
    return end_run(1);
}

// Where the new set file is built: beside the set file, or beside the file that it links to.
std::string subdir_of(const command_line& cl)
{
    std::string linked = host::link_dir(cl.setpath);
    return linked.empty() ? cl.setdrive + cl.setdir : linked;
}

}  // namespace

int run_check(const command_line& cl)
{
    msg(M_CHECKING, {cl.setpath});
    release = REL_CHECK;
    if (check_mgr(cl.setpath) != SEARCH_FOUND) {
        msg(M_NO_MANAGER, {cl.setpath});
        return end_run(1);
    }
    return end_run(check_status(oldversion));
}

int run_removal(command_line& cl)
{
    const std::int16_t result = delete_(cl.setpath, subdir_of(cl));
    if (result != OP_DONE) return nodriver(cl, result);
    msg(M_REMOVED, {cut_at_blank(std::string_view(foundname.data(), foundname.size())), strver});
    msg(M_REMOVED_FROM, {cl.setpath});
    return end_run(-1);
}

int run_update(command_line& cl, std::int16_t rr)
{
    for (;;) {
        msg(M_UPDATING, {strrel, dname[static_cast<std::size_t>(release)]});
        const std::int16_t result = update(cl.setpath, subdir_of(cl));
        if (result == OP_FAILED) return nodriver(cl, result);
        if (result == OP_OTHER_FAMILY) {
            // The other family's manager goes first, and the update runs once more; a second
            // meeting with it (which the held lock rules out) ends the run as a failure.
            if (cl.mode == MODE_REMOVE_OTHER) return nodriver(cl, result);
            cl.mode = MODE_REMOVE_OTHER;
            const std::int16_t removed = delete_(cl.setpath, subdir_of(cl));
            if (removed != OP_DONE) return nodriver(cl, removed);
            release = rr;
            continue;
        }
        msg(M_SET_FILE, {cl.setpath});
        msg(result == OP_KEPT ? M_NOT_MODIFIED : M_MODIFIED);
        msg(M_CONTAINS, {cut_at_blank(sname[static_cast<std::size_t>(release)]), strver});
        msg(M_CORRECT_FOR, {strrel});
        return end_run(0);
    }
}

int dispatch(command_line& cl)
{
    // A replacement that was stopped halfway (where it goes through a backup) is made whole
    // before anything else, checks included, so that no run sees a set file missing.
    host::recover(cl.setpath, temp_path(subdir_of(cl)));
    std::int16_t rr = release;
    switch (cl.mode) {
    case MODE_CHECK:
        return run_check(cl);
    case MODE_DELETE:
        return run_removal(cl);
    case MODE_GIVEN:
        return run_update(cl, rr);
    default:
        return probe(cl, rr) ? run_update(cl, rr) : run_check(cl);
    }
}

}  // namespace vordant
