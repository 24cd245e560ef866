// The manager search: opens a set file, reads its directory into the copy, finds the managers.
#include "setfile/search.h"

#include <cstring>

#include "setfile/records.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

std::uint16_t oldversion = 0;
std::int16_t this_ = 0;
std::array<char, 8> foundname{};
host::file fdold = host::no_file;

namespace {

constexpr int ENTER = 0x0D;
constexpr int ESC = 0x1B;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view name8(const std::array<char, 8>& n) { return {n.data(), n.size()}; }

// Waits for Enter or ESC; ESC, end of input or a read failure end the program with status 1.
void confirm_or_exit()
{
    for (;;) {
        const int key = host::read_key();
        if (key == ENTER) return;
        if (key == ESC || key < 0) host::exit(1);
    }
}

// A manager entry found by a check or a removal, in slot k. Returns true when the check stops here.
bool found_manager(const std::string& lname, std::int16_t k)
{
    const LIBRARY_HEADER& e = hlist[static_cast<std::size_t>(k)];
    oldversion = e.dh.quildor_version;
    str_version(k);
    foundname = e.shortname;
    msg(32, {name8(e.shortname), strver});
    msg(same_name(e.shortname.data(), sname[0]) ? 33 : 34);
    if (release != -1 && verbose) {
        msg(35, {lname});
        msg(36);
        confirm_or_exit();
    }
    this_ = k;
    if (release == -1) return true;
    release = -3;
    return false;
}

}  // namespace

bool same_name(const char* a, const char* b)
{
    for (int i = 0; i < 8; ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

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
    this_ = 0;
    foundname = {};
    version = 0;
    oldcount = 0;
    strver.clear();
}

std::int16_t check_mgr(const std::string& lname)
{
    oldversion = 0;
    // A run that may change the set file holds its directory's lock until it ends, so that
    // two such runs never interleave.
    if (release != -1 && !host::lock_dir_of(lname)) {
        err(2, {lname});
        return -1;
    }
    fdold = host::open_read(lname);
    if (fdold == host::no_file) {
        err(2, {lname});
        return -1;
    }
    if (!host::seek(fdold, 0) || host::read(fdold, &version, 2) != 2 || version != SET_VERSION) {
        err(3, {lname});
        return -1;
    }
    if (!host::seek(fdold, 2) || host::read(fdold, &oldcount, 2) != 2) {
        err(5, {lname});
        return -1;
    }
    // The copy of N + 1 entries must stay below 64 KB; a negative count is refused the same way.
    if (oldcount < 0 || oldcount > MAX_ENTRIES ||
        !(hlist = host::alloc<LIBRARY_HEADER>(static_cast<std::size_t>(oldcount) + 1, true))) {
        err(4);
        return -1;
    }
    host::seek(fdold, 4);
    std::int16_t k = 0;
    for (std::int16_t i = 0; i < oldcount; ++i) {
        LIBRARY_HEADER& e = hlist[static_cast<std::size_t>(k)];
        if (host::read(fdold, &e, sizeof e) != static_cast<std::int64_t>(sizeof e)) {
            err(5, {lname});
            return -1;
        }
        const bool quildor = same_name(e.shortname.data(), sname[0]);
        const bool pelldor = same_name(e.shortname.data(), sname[2]);
        if (release < 0) {
            if (quildor || pelldor) {
                if (found_manager(lname, k)) return -2;
            } else if (release != -1) {
                ++k;  // an ordinary driver stays in a removal and is dropped in a check
            }
            continue;
        }
        const int refuse = (release == 2 && quildor) ? 6 : (release != 2 && pelldor) ? 8 : 0;
        if (refuse) {
            err(refuse);
            err(refuse + 1, {lname});
            this_ = k;
            return -3;
        }
        if (same_name(e.shortname.data(), sname[static_cast<std::size_t>(release)])) {
            oldversion = e.dh.quildor_version;
            str_version(k);
        } else {
            ++k;
        }
    }
    return release == -1 ? -1 : k;
}

}  // namespace vordant
