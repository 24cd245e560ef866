// The dispatch, the check, the update and removal runs, and their endings.
#include "front/runs.h"

#include <string_view>

#include "rewrite/operations.h"
#include "setfile/records.h"
#include "setfile/search.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

namespace {

// The short name as printed: cut at its first blank.
std::string_view cut_at_blank(std::string_view name)
{
    const std::size_t blank = name.find(' ');
    return blank == std::string_view::npos ? name : name.substr(0, blank);
}

int nodriver(const command_line& cl)
{
    msg(25, {cl.setpath});
    release_hlist();
    return 1;
}

std::string subdir_of(const command_line& cl) { return cl.setdrive + cl.setdir; }

}  // namespace

int run_check(const command_line& cl)
{
    msg(24, {cl.setpath});
    release = -1;
    int status = 1;
    if (check_mgr(cl.setpath) == -1)
        msg(25, {cl.setpath});
    else
        status = check_status(oldversion);
    release_hlist();
    close_fdold();
    return status;
}

int run_removal(command_line& cl)
{
    if (delete_(cl.setpath, subdir_of(cl)) != 1) return nodriver(cl);
    msg(22, {cut_at_blank(std::string_view(foundname.data(), foundname.size())), strver});
    msg(23, {cl.setpath});
    release_hlist();
    return -1;
}

int run_update(command_line& cl, std::int16_t rr)
{
    for (;;) {
        msg(26, {strrel, dname[static_cast<std::size_t>(release)]});
        const std::int16_t result = update(cl.setpath, subdir_of(cl));
        if (result == 0) return nodriver(cl);
        if (result == -3) {
            // The other family's manager goes first, and the update runs once more; a second
            // meeting with it (which the held lock rules out) ends the run as a failure.
            if (cl.mode == MODE_REMOVE_OTHER) return nodriver(cl);
            cl.mode = MODE_REMOVE_OTHER;
            release_hlist();
            if (delete_(cl.setpath, subdir_of(cl)) != 1) return nodriver(cl);
            release_hlist();
            release = rr;
            continue;
        }
        msg(27, {cl.setpath});
        msg(result == -2 ? 28 : 29);
        msg(30, {cut_at_blank(sname[static_cast<std::size_t>(release)]), strver});
        msg(31, {strrel});
        release_hlist();
        return 0;
    }
}

int dispatch(command_line& cl)
{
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
