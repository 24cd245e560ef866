// The manager search: opens a set file, reads its directory into the copy, finds the managers.
#include "setfile/search.h"

#include <string_view>

#include "setfile/records.h"
#include "text/ascii.h"
#include "text/print.h"
#include "text/run_state.h"
#include "text/tables.h"

namespace vordant {

std::uint16_t oldversion = 0;
std::array<char, 8> foundname{};
host::file fdold = host::no_file;

namespace {

constexpr int ENTER = 0x0D;
constexpr int ESC = 0x1B;

std::string_view name8(const std::array<char, 8>& n) { return {n.data(), n.size()}; }

bool is_manager(const LIBRARY_HEADER& e, std::int16_t rel)
{
    return ascii::same_ignoring_case(name8(e.shortname),
                                     std::string_view(sname[static_cast<std::size_t>(rel)], 8));
}

// Waits for Enter or ESC: false for ESC, end of input or a read failure.
bool confirmed()
{
    for (;;) {
        const int key = host::read_key();
        if (key == ENTER) return true;
        if (key == ESC || key < 0) return false;
    }
}

// Reports a manager entry that a check or a removal found. False when the removal is refused.
bool found_manager(const std::string& lname, const LIBRARY_HEADER& e)
{
    oldversion = e.dh.quildor_version;
    strver = version_text(oldversion);
    foundname = e.shortname;
    msg(M_FOUND, {name8(e.shortname), strver});
    msg(is_manager(e, REL_20) ? M_FOR_QUILDOR : M_FOR_PELLDOR);
    if (release == REL_CHECK || !verbose) return true;
    msg(M_PRESS_ENTER, {lname});
    msg(M_PRESS_ESC);
    return confirmed();
}

}  // namespace

void close_fdold()
{
    host::close(fdold);
    fdold = host::no_file;
}

void reset_search()
{
    close_fdold();
    release_hlist();
    oldversion = 0;
    foundname = {};
    version = 0;
    oldcount = 0;
    strver.clear();
}

std::int16_t check_mgr(const std::string& lname)
{
    oldversion = 0;
    release_hlist();  // the copy of an earlier search goes before the new one is made
    fdold = host::open_read(lname);
    if (fdold == host::no_file) {
        err(E_CANNOT_OPEN, {lname});
        return SEARCH_FAILED;
    }
    if (!host::seek(fdold, 0) || host::read(fdold, &version, 2) != 2 || version != SET_VERSION) {
        err(E_IMPROPER_VERSION, {lname});
        return SEARCH_FAILED;
    }
    if (!host::seek(fdold, 2) || host::read(fdold, &oldcount, 2) != 2) {
        err(E_CANNOT_READ, {lname});
        return SEARCH_FAILED;
    }
    // The copy of N + 1 entries must stay below 64 KB; a negative count is refused the same way.
    if (oldcount < 0 || oldcount > MAX_ENTRIES || !hlist.allocate(static_cast<std::size_t>(oldcount) + 1)) {
        err(E_NO_MEMORY);
        return SEARCH_FAILED;
    }
    // The whole directory in one read; the entries are then taken in order, and the first one
    // that the read did not bring whole is the one that cannot be read.
    host::seek(fdold, 4);
    const std::size_t bytes = sizeof(LIBRARY_HEADER) * static_cast<std::size_t>(oldcount);
    const std::int64_t got = host::read_far(fdold, hlist.bytes_mut(), 0, bytes);
    const std::size_t whole = got < 0 ? 0 : static_cast<std::size_t>(got) / sizeof(LIBRARY_HEADER);
    std::int16_t k = 0;
    for (std::int16_t i = 0; i < oldcount; ++i) {
        if (static_cast<std::size_t>(i) >= whole) {
            err(E_CANNOT_READ, {lname});
            return SEARCH_FAILED;
        }
        const LIBRARY_HEADER e = hlist.get(static_cast<std::size_t>(i));
        hlist.put(static_cast<std::size_t>(k), e);  // slot k: kept when k moves on, overwritten when not
        const bool quildor = is_manager(e, REL_20);
        const bool pelldor = is_manager(e, REL_22);
        if (release < 0) {
            if (quildor || pelldor) {
                if (!found_manager(lname, e)) return SEARCH_ESCAPED;
                if (release == REL_CHECK) return SEARCH_FOUND;
                release = REL_REMOVING;
            } else if (release != REL_CHECK) {
                ++k;  // an ordinary driver stays in a removal and is dropped in a check
            }
            continue;
        }
        const int refuse = (release == REL_22 && quildor)   ? E_QUILDOR_IN_SET
                           : (release != REL_22 && pelldor) ? E_PELLDOR_IN_SET
                                                            : 0;
        if (refuse) {
            err(refuse);
            err(refuse + 1, {lname});
            return SEARCH_OTHER_FAMILY;
        }
        if (is_manager(e, release)) {
            oldversion = e.dh.quildor_version;
            strver = version_text(oldversion);
        } else {
            ++k;
        }
    }
    // The slots behind the entries that stay are empty again: the update adds its entry there.
    for (std::int16_t i = k; i < oldcount; ++i)
        hlist.put(static_cast<std::size_t>(i), LIBRARY_HEADER{});
    return release == REL_CHECK ? SEARCH_FAILED : k;
}

}  // namespace vordant
