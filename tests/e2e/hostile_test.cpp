// Unusual and hostile objects around a set file: links, FIFOs, directories, other owners, signals
// (console events on Windows, Ctrl-C on MS-DOS), a closed output. Each row gives the objects before
// and after the run, byte for byte and bit for bit; a row that the host cannot set up is skipped,
// with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "base/ascii.h"
#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

// One object of the file system, below the test's directory.
struct object {
    std::string path;
    char type;          // 'f' file, 'l' symbolic link, 'p' FIFO, 'd' directory; 'h' (before only): hard link
    std::string data;   // a file's bytes, a link's target (for 'h': the path it is a second name of)
    unsigned mode = 0;  // permission bits, not for links (compared where the host has them)
    int uid = -1;       // -1: the test's own user and group
    int gid = -1;
    bool operator==(const object&) const = default;
};

std::ostream& operator<<(std::ostream& os, const object& o)
{
    os << o.path << " " << o.type << " " << std::oct << o.mode << std::dec << " " << o.uid << ":" << o.gid
       << " ";
    if (o.type == 'l') return os << "-> " << o.data;
    return os << o.data.size() << " bytes";
}

// The signals by their POSIX numbers, which the seam takes on every host.
constexpr int HUP = 1, INT = 2, KILL = 9, TERM = 15;

// Permission bits and owners exist on POSIX only.
constexpr bool has_modes = !fixture::on_windows && !fixture::on_dos;

std::string text(const bytes& b) { return std::string(b.begin(), b.end()); }
object file(const std::string& path, const bytes& b, unsigned mode = 0644, int uid = -1, int gid = -1)
{
    return {path, 'f', text(b), mode, uid, gid};
}
object file(const std::string& path, const std::string& t, unsigned mode = 0644)
{
    return {path, 'f', t, mode};
}
object link(const std::string& path, const std::string& target) { return {path, 'l', target}; }
object hard_link(const std::string& path, const std::string& to) { return {path, 'h', to}; }
object fifo(const std::string& path) { return {path, 'p', "", 0644}; }
object dir(const std::string& path, unsigned mode = 0755) { return {path, 'd', "", mode}; }

// Makes the objects; the reason when this host cannot make one of them.
std::string arrange(const fixture::temp_dir& d, const std::vector<object>& objects)
{
    for (const object& o : objects) {
        const std::string p = d / o.path;
        bool made = true;
        switch (o.type) {
        case 'd':
            fixture::make_dir(p);
            break;
        case 'f':
            fixture::write_file(p, o.data);
            break;
        case 'l':
            made = fixture::make_symlink(p, o.data);
            break;
        case 'h':
            made = fixture::make_hard_link(p, d / o.data);
            break;
        case 'p':
            made = fixture::make_fifo(p);
            break;
        }
        if (!made) return fixture::cannot_make(o.type);
        if (o.type == 'l' || o.type == 'h') continue;
        if (has_modes) fixture::set_mode(p, o.mode);
        if (o.uid >= 0 && !fixture::set_owner(p, o.uid, o.gid)) return fixture::cannot_make('o');
    }
    return {};
}

// Names as the host compares them: on MS-DOS in any case (DOSBox gives the files that a DOS
// program makes upper-case names).
std::string dos_case(std::string path)
{
    if (fixture::on_dos)
        for (char& c : path)
            c = ascii::lower(c);
    return path;
}

// Every object below the directory, without following links.
std::vector<object> snapshot(const fixture::temp_dir& d)
{
    std::vector<object> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(d.path())) {
        const std::u8string rel = e.path().lexically_relative(d.path()).generic_u8string();
        const std::string p = d / std::string(rel.begin(), rel.end());
        const fixture::object_info info = fixture::look(p);
        object o{dos_case(std::string(rel.begin(), rel.end())), info.type, "", info.mode, info.uid, info.gid};
        if (info.type == 'f') o.data = text(fixture::read_file(p));
        if (info.type == 'l') o = link(o.path, info.target);
        if (!has_modes) o.mode = 0;
        all.push_back(o);
    }
    std::sort(all.begin(), all.end(), [](const object& a, const object& b) { return a.path < b.path; });
    return all;
}

// The objects as this host shows them: without permission bits where it has none.
std::vector<object> as_shown(std::vector<object> v)
{
    std::erase_if(v, [](const object& o) { return o.type == 'h'; });
    for (object& o : v) {
        if (!has_modes) o.mode = 0;
        o.path = dos_case(o.path);
    }
    std::sort(v.begin(), v.end(), [](const object& a, const object& b) { return a.path < b.path; });
    return v;
}

struct hostile_case {
    std::string name;
    std::vector<object> before;
    std::string cwd;                // below the test directory
    std::vector<std::string> args;  // the whole command line after the program
    std::string input;
    int status;       // -1: killed
    std::string out;  // the whole output
    std::vector<object> after;
    bool needs_root = false;
    std::string stop_after = {};  // the test build is stopped once the first call of this name returned
    int stop_signal = 0;          // by this signal (on Windows its console event, on MS-DOS Ctrl-C)
    bool output_closed = false;
    int run_as = -1;  // user and group of the run, when >= 0
};

// The index of the first host call named `name` in a run on a copy of the arrangement.
long call_index(const hostile_case& c, const std::string& name)
{
    fixture::temp_dir d;
    arrange(d, c.before);
    fixture::temp_dir logdir;
    fixture::run_options opt = fixture::in(d / c.cwd, c.input);
    opt.env = {"VORDANT_CALL_LOG=" + (logdir / "CALLS")};  // an MS-DOS name
    fixture::run_program(fixture::faults_program(), c.args, opt);
    std::vector<std::string> calls = fixture::read_lines(logdir / "CALLS");
    for (std::string& call : calls)
        if (!call.empty() && call.back() == '\r') call.pop_back();
    const auto at = std::find(calls.begin(), calls.end(), name);
    return at == calls.end() ? 0 : static_cast<long>(at - calls.begin()) + 1;
}

void PrintTo(const hostile_case& c, std::ostream* os) { *os << c.name; }

class Hostile : public testing::TestWithParam<hostile_case> {};

TEST_P(Hostile, TouchesNothingButTheSetFileAndItsTemporaryFile)
{
    const hostile_case& c = GetParam();
    if ((c.needs_root || c.run_as >= 0) && !fixture::is_root()) GTEST_SKIP() << fixture::cannot_make('o');
    if (c.output_closed && !has_modes) GTEST_SKIP() << "a closed output is a POSIX pipe's";
    if (fixture::on_dos && c.stop_after == "replace")
        GTEST_SKIP() << "Ctrl-C ends a run on MS-DOS at once, its INT 23h handler does not return";
    fixture::temp_dir d;
    if (const std::string why = arrange(d, c.before); !why.empty()) GTEST_SKIP() << why;
    fixture::run_options opt = fixture::in(d / c.cwd, c.input);
    opt.output_closed = c.output_closed;
    std::string program = fixture::program();
    fixture::temp_dir bin;
    if (c.run_as >= 0) {
        // The other user reaches the set file, and a copy of the program wherever the build is.
        fixture::set_mode(d.path(), 0755);
        fixture::set_mode(bin.path(), 0755);
        std::filesystem::copy_file(program, bin / "vordant");
        program = bin / "vordant";
        opt.uid = opt.gid = c.run_as;
    }
    if (!c.stop_after.empty()) {
        const long n = call_index(c, c.stop_after);
        ASSERT_GT(n, 0) << "no call " << c.stop_after;
        program = fixture::faults_program();
        opt.env = c.stop_signal == KILL
                      ? std::vector<std::string>{"VORDANT_KILL_AT=" + std::to_string(n)}
                      : std::vector<std::string>{"VORDANT_SIGNAL_AT=" + std::to_string(n),
                                                 "VORDANT_SIGNAL=" + std::to_string(c.stop_signal)};
    }
    const fixture::result r = fixture::run_program(program, c.args, opt);
    EXPECT_EQ(r.status, c.status == -1 ? fixture::killed_status : c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot(d), as_shown(c.after));
}

const bytes old_set = set_of({A(), Q(0x0110)});
const bytes new_set = set_of({A(), carried_Q()});
const bytes left_over{'l', 'e', 'f', 't', ' ', 'o', 'v', 'e', 'r'};
const std::string installed20 =
    banner() + upd20 + m(27, {S}) + m(29) + m(30, {"QUILDOR", "1.20"}) + m(31, {"2.0"});
const std::string temp_refused = banner() + upd20 + e(2, {T}) + nodriver;
const std::vector<std::string> update20{S, "/2.0", "/V"};
// An update for Release 2.0 that meets PELLDOR, removes it after Enter, and cannot make its file.
const bytes other_family_set = set_of({A(), P(0x0200)});
const std::string other_family_refused = banner() + upd20 + e(8) + e(9, {S}) + m(32, {"PELLDOR ", "2.0"}) +
                                         m(34) + m(35, {S}) + m(36) + e(2, {T}) + nodriver;

std::vector<object> with(std::vector<object> v, const std::vector<object>& more)
{
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

// What a run killed while it holds the lock leaves beside the set file: its lock file, where the
// host has one (POSIX), which no run holds any more.
const std::vector<object> lock_left =
    has_modes ? std::vector<object>{file(L, "", 0600)} : std::vector<object>{};

const std::vector<object> sets_and_other{dir("sets"), file("sets/" + S, old_set), dir("other"),
                                         file("other/keep.txt", "keep")};

INSTANTIATE_TEST_SUITE_P(
    Cases, Hostile,
    testing::Values(
        // A planted temporary name is never followed, written or removed.
        hostile_case{"TempIsALinkElsewhere", with(sets_and_other, {link("sets/" + T, "../other/keep.txt")}),
                     "sets", update20, "", 1, temp_refused,
                     with(sets_and_other, {link("sets/" + T, "../other/keep.txt")})},
        hostile_case{"TempIsADanglingLink", with(sets_and_other, {link("sets/" + T, "../other/new.txt")}),
                     "sets", update20, "", 1, temp_refused,
                     with(sets_and_other, {link("sets/" + T, "../other/new.txt")})},
        hostile_case{"TempIsAFifo",
                     {file(S, old_set), fifo(T)},
                     "",
                     update20,
                     "",
                     1,
                     temp_refused,
                     {file(S, old_set), fifo(T)}},
        hostile_case{"TempIsASecondNameOfAFileElsewhere",
                     with(sets_and_other, {hard_link("sets/" + T, "other/keep.txt")}), "sets", update20, "",
                     1, temp_refused, with(sets_and_other, {file("sets/" + T, "keep")})},
        hostile_case{"TempIsASecondNameInARemoval",
                     with(sets_and_other, {hard_link("sets/" + T, "other/keep.txt")}),
                     "sets",
                     {S, "/D"},
                     "",
                     1,
                     "",
                     with(sets_and_other, {file("sets/" + T, "keep")})},
        hostile_case{"TempIsASecondNameInTheOtherFamilyRun",
                     {file(S, other_family_set), file("keep.txt", "keep"), hard_link(T, "keep.txt")},
                     "",
                     update20,
                     "\r",
                     1,
                     other_family_refused,
                     {file(S, other_family_set), file("keep.txt", "keep"), file(T, "keep")}},
        hostile_case{"TempIsADirectory",
                     {file(S, old_set), dir(T), file(T + "/inside", "inside")},
                     "",
                     update20,
                     "",
                     1,
                     temp_refused,
                     {file(S, old_set), dir(T), file(T + "/inside", "inside")}},
        hostile_case{"TempIsADirectoryInARemoval",
                     {file(S, set_of({A(), Q(0x0120)})), dir(T)},
                     "",
                     {S, "/D"},
                     "",
                     1,
                     "",
                     {file(S, set_of({A(), Q(0x0120)})), dir(T)}},
        hostile_case{"TempIsADirectoryInTheOtherFamilyRun",
                     {file(S, other_family_set), dir(T)},
                     "",
                     update20,
                     "\r",
                     1,
                     other_family_refused,
                     {file(S, other_family_set), dir(T)}},
        hostile_case{"TempIsALinkInARemoval",
                     {file(S, set_of({A(), Q(0x0120)})), link(T, S)},
                     "",
                     {S, "/D"},
                     "",
                     1,
                     "",
                     {file(S, set_of({A(), Q(0x0120)})), link(T, S)}},
        // Objects that are no regular file cannot be opened, and nothing waits on them.
        hostile_case{"SetFileIsAFifoInACheck",
                     {fifo(S)},
                     "",
                     {S, "/C", "/V"},
                     "",
                     1,
                     banner() + m(24, {S}) + e(2, {S}) + nodriver,
                     {fifo(S)}},
        hostile_case{"SetFileIsAFifoInAnUpdate",
                     {fifo(S)},
                     "",
                     update20,
                     "",
                     1,
                     banner() + upd20 + e(2, {S}) + nodriver,
                     {fifo(S)}},
        hostile_case{"DynIsAFifo",
                     {file(S, set_of({A(), Q(0x0120)})), fifo("TBN.DYN")},
                     "",
                     {S, "/V"},
                     "",
                     12,
                     banner() + e(0, {"", ""}) + m(24, {S}) + m(32, {"QUILDOR ", "1.20"}) + m(33),
                     {file(S, set_of({A(), Q(0x0120)})), fifo("TBN.DYN")}},
        // A set file reached through a link: the file it names is rewritten beside itself.
        hostile_case{
            "SetFileIsALinkElsewhere",
            {dir("sets"), link("sets/" + S, "../real/" + S), dir("real"), file("real/" + S, old_set, 0640)},
            "sets",
            update20,
            "",
            0,
            installed20,
            {dir("sets"), link("sets/" + S, "../real/" + S), dir("real"), file("real/" + S, new_set, 0640)}},
        hostile_case{"SetFileIsALinkBesideItsTarget",
                     {link(S, "TARGET.SET"), file("TARGET.SET", old_set)},
                     "",
                     {S, "/D"},
                     "",
                     255,
                     "",
                     {link(S, "TARGET.SET"), file("TARGET.SET", set_of({A()}))}},
        hostile_case{"SetFileIsADanglingLink",
                     {link(S, "GONE.SET")},
                     "",
                     update20,
                     "",
                     1,
                     banner() + upd20 + e(2, {S}) + nodriver,
                     {link(S, "GONE.SET")}},
        // Owner, group and mode stay; what cannot stay gives up setuid and setgid.
        hostile_case{"OwnerGroupAndModeStay",
                     {file(S, old_set, 0640, 1234, 5678)},
                     "",
                     update20,
                     "",
                     0,
                     installed20,
                     {file(S, new_set, 0640, 1234, 5678)},
                     true},
        hostile_case{"AnotherUsersFileLosesSetuidAndSetgid",
                     {dir("w", 0777), file("w/" + S, old_set, 06666, 1234, 5678)},
                     "w",
                     {S, "/2.0"},
                     "",
                     0,
                     "",
                     {dir("w", 0777), file("w/" + S, new_set, 0666, 4321, 4321)},
                     true,
                     "",
                     0,
                     false,
                     4321},
        // A leftover temporary file of another user is never reused: it goes where the run may
        // remove it (the test below), and stays untouched where it may not (a sticky directory).
        hostile_case{"AnotherUsersLeftoverInAStickyDirectoryIsLeftAlone",
                     {dir("w", 01777), file("w/" + S, old_set), file("w/" + T, left_over, 0666, 1234, 1234)},
                     "w",
                     update20,
                     "",
                     1,
                     temp_refused,
                     {dir("w", 01777), file("w/" + S, old_set), file("w/" + T, left_over, 0666, 1234, 1234)},
                     true,
                     "",
                     0,
                     false,
                     4321},
        // The temporary file is its owner's alone while it exists.
        hostile_case{"TempIsOwnersOnly",
                     {file(S, old_set, 0644)},
                     "",
                     {S, "/2.0"},
                     "",
                     -1,
                     "",
                     with({file(S, old_set, 0644), file(T, "", 0600)}, lock_left),
                     false,
                     "open_rw_create",
                     KILL},
        hostile_case{"LeftoverTempBecomesOwnersOnly",
                     {file(S, old_set, 0644), file(T, "left over", 0666)},
                     "",
                     {S, "/2.0"},
                     "",
                     -1,
                     "",
                     with({file(S, old_set, 0644), file(T, "", 0600)}, lock_left),
                     false,
                     "open_rw_create",
                     KILL},
        // A signal during the rewrite removes the temporary file and fails the run.
        hostile_case{"SigintDuringARewrite",
                     {file(S, old_set)},
                     "",
                     update20,
                     "",
                     1,
                     banner() + upd20,
                     {file(S, old_set)},
                     false,
                     "write",
                     INT},
        hostile_case{"SigtermDuringARewrite",
                     {file(S, old_set)},
                     "",
                     {S, "/D"},
                     "",
                     1,
                     "",
                     {file(S, old_set)},
                     false,
                     "write",
                     TERM},
        hostile_case{"SighupBeforeTheReplacement",
                     {file(S, old_set)},
                     "",
                     {S, "/2.0"},
                     "",
                     1,
                     "",
                     {file(S, old_set)},
                     false,
                     "flush",
                     HUP},
        // A signal once the set file is replaced does not make the change a failure.
        hostile_case{"SigintAfterTheReplacement",
                     {file(S, old_set)},
                     "",
                     update20,
                     "",
                     0,
                     installed20,
                     {file(S, new_set)},
                     false,
                     "replace",
                     INT},
        hostile_case{"SigtermAfterTheReplacementInARemoval",
                     {file(S, set_of({A(), Q(0x0120)}))},
                     "",
                     {S, "/D"},
                     "",
                     255,
                     "",
                     {file(S, set_of({A()}))},
                     false,
                     "replace",
                     TERM},
        // Output nobody reads never stops the run.
        hostile_case{"OutputClosed",
                     {file(S, old_set)},
                     "",
                     update20,
                     "",
                     0,
                     "",
                     {file(S, new_set)},
                     false,
                     "",
                     0,
                     true}),
    [](const testing::TestParamInfo<hostile_case>& info) { return info.param.name; });

// Another user leaves a temporary file in a directory that anyone may write to and keeps it open:
// the super-user's update must not make that file the new set file, or the other user could write
// into the set file through it.
TEST(Hostile, AnotherUsersLeftoverNeverBecomesTheSetFile)
{
    if (!has_modes || !fixture::is_root()) GTEST_SKIP() << fixture::cannot_make('o');
    fixture::temp_dir d;
    if (const std::string why = arrange(
            d, {dir("w", 01777), file("w/" + S, old_set), file("w/" + T, left_over, 0666, 4321, 4321)});
        !why.empty())
        GTEST_SKIP() << why;
    std::fstream held(fixture::native(d / ("w/" + T)), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(held.is_open());
    const fixture::result r = fixture::run({S, "/2.0"}, fixture::in(d / "w"));
    EXPECT_EQ(r.status, 0);
    held.seekp(0);
    held.write("written through the leftover", 28);
    held.flush();
    EXPECT_TRUE(held.good());
    EXPECT_EQ(snapshot(d), as_shown({dir("w", 01777), file("w/" + S, new_set)}));
}

}  // namespace
