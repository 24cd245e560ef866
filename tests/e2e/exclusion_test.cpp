// One writer at a time in the world a user meets (POSIX): the owner's chmod and another user's
// while a run holds the lock, the leftovers of killed runs in shared directories, a temporary
// file that another run holds, a set file changed under a run, and every catchable signal at the
// removal's question.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "fixture.h"
#include "live_run.h"
#include "sets.h"

namespace {

using namespace sets;
using fixture::live_run;

const bytes old_set = set_of({A(), Q(0x0120), B()});
const std::string question = m(36);

// The users of the tests that change owners: another user, and a member of the directory's group.
constexpr int other = 4321, member = 4322, group = 5678;

bool needs_root()
{
    if (fixture::on_dos) return true;
    return !fixture::is_root();
}

// Owner, group and mode of a path, as the tests set them.
struct stat_of {
    explicit stat_of(const std::string& path) { ::lstat(path.c_str(), &st); }
    struct stat st {};
};

// A removal that holds the lock while it asks for Enter, a second change started meanwhile, and
// what the directory goes through between the two (`meanwhile`): the second must wait for the
// first and then make its change on the first one's output.
struct race_case {
    std::string name;
    unsigned dir_mode;
    std::function<void(const fixture::temp_dir&)> before;     // objects set up before the first run
    std::function<void(const fixture::temp_dir&)> meanwhile;  // while the first holds the lock
};

void PrintTo(const race_case& c, std::ostream* os) { *os << c.name; }

class WhileARunHoldsTheLock : public testing::TestWithParam<race_case> {};

TEST_P(WhileARunHoldsTheLock, TheNextRunWaitsAndBothChangesStay)
{
    const race_case& c = GetParam();
    if (needs_root()) GTEST_SKIP() << fixture::cannot_make('o');
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    fixture::set_mode(d.path(), c.dir_mode);
    if (c.before) c.before(d);
    live_run first({S, "/D", "/V"}, d.path());
    ASSERT_TRUE(first.shows(question)) << first.out;
    c.meanwhile(d);
    live_run second({"--delete", S, "B"}, d.path());
    EXPECT_TRUE(second.shows("waiting for another run", true)) << second.err;
    first.type("\r");
    EXPECT_EQ(first.finish(), 255);
    EXPECT_EQ(second.finish(), 0) << second.err;
    EXPECT_EQ(second.out, "removed B\n");
    // Both changes are in the set file: the manager went, then B.
    EXPECT_EQ(fixture::read_file(d / S), set_of({A()}));
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(Cases, WhileARunHoldsTheLock,
                         testing::Values(
                             // The owner makes the directory narrower: the lock file is then wider than the
                             // directory's mode, but it is held, and only its holder removes it.
                             race_case{"TheOwnersChmod", 0777, nullptr,
                                       [](const fixture::temp_dir& d) { fixture::set_mode(d.path(), 0755); }},
                             race_case{"TheOwnersChmodOfAGroupDirectory", 02775, nullptr,
                                       [](const fixture::temp_dir& d) { fixture::set_mode(d.path(), 0755); }},
                             // Another user made the lock file in a sticky directory, and makes it wider
                             // while a run holds it.
                             race_case{"AnotherUsersChmodOfTheLockFile", 01777,
                                       [](const fixture::temp_dir& d) {
                                           fixture::write_file(d / L, std::string());
                                           fixture::set_mode(d / L, 0666);
                                           fixture::set_owner(d / L, other, other);
                                       },
                                       [](const fixture::temp_dir& d) { fixture::set_mode(d / L, 0777); }}),
                         [](const testing::TestParamInfo<race_case>& i) { return i.param.name; });

// The host calls of a clean run of `args` in a copy of `d`'s set file, to find where to kill one.
long call_of(const std::vector<std::string>& args, const std::string& name)
{
    fixture::temp_dir probe, logdir;
    fixture::write_file(probe / S, old_set);
    fixture::run_options opt = fixture::in(probe.path());
    opt.env = {"VORDANT_CALL_LOG=" + (logdir / "calls")};
    fixture::run_program(fixture::faults_program(), args, opt);
    const std::vector<std::string> calls = fixture::read_lines(logdir / "calls");
    const auto at = std::find(calls.begin(), calls.end(), name);
    return at == calls.end() ? 0 : static_cast<long>(at - calls.begin()) + 1;
}

// A run killed while it holds the lock in a group's directory leaves a lock file that every
// member may open: a member's run takes it over.
struct leftover_case {
    std::string name;
    unsigned dir_mode;
    bool member_removes;  // a sticky directory keeps the owner's file from the member
};

void PrintTo(const leftover_case& c, std::ostream* os) { *os << c.name; }

class KilledInAGroupDirectory : public testing::TestWithParam<leftover_case> {};

TEST_P(KilledInAGroupDirectory, AMemberTakesTheLockFileOver)
{
    const leftover_case& c = GetParam();
    if (needs_root()) GTEST_SKIP() << fixture::cannot_make('o');
    fixture::temp_dir top;
    fixture::set_mode(top.path(), 0755);
    const std::string dir = top / "shared";
    fixture::make_dir(dir);
    fixture::set_owner(dir, 0, group);
    fixture::set_mode(dir, c.dir_mode);
    // The member's own set file: in a sticky directory no other user may replace it.
    fixture::write_file(dir + "/" + S, old_set);
    fixture::set_owner(dir + "/" + S, member, group);
    fixture::set_mode(dir + "/" + S, 0664);
    const long lock_call = call_of({S, "/2.0"}, "lock_dir_of");
    ASSERT_GT(lock_call, 0);
    fixture::run_options opt = fixture::in(dir);
    opt.env = {"VORDANT_KILL_AT=" + std::to_string(lock_call)};
    EXPECT_EQ(fixture::run_program(fixture::faults_program(), {S, "/2.0"}, opt).status,
              fixture::killed_status);
    const stat_of left(dir + "/" + L);
    EXPECT_EQ(left.st.st_mode & 07777, 0660u);
    EXPECT_EQ(left.st.st_gid, static_cast<gid_t>(group));
    // The member, in the directory's group, takes it over.
    fixture::temp_dir bin;
    fixture::set_mode(bin.path(), 0755);
    std::filesystem::copy_file(fixture::program(), bin / "vordant");
    fixture::run_options as_member = fixture::in(dir);
    as_member.uid = member;
    as_member.gid = group;
    const fixture::result r = fixture::run_program(bin / "vordant", {"--delete", S, "B"}, as_member);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fixture::read_file(dir + "/" + S), set_of({A(), Q(0x0120)}));
    std::vector<std::string> left_names{S};
    if (!c.member_removes) left_names.push_back(L);
    EXPECT_EQ(fixture::list_dir(dir), left_names);
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledInAGroupDirectory,
                         testing::Values(leftover_case{"Setgid", 02775, true},
                                         leftover_case{"SetgidAndSticky", 03775, false},
                                         leftover_case{"GroupWritable", 0775, true}),
                         [](const testing::TestParamInfo<leftover_case>& i) { return i.param.name; });

// Another user's leftover temporary file that the run may not open, in a directory that the
// run may write and that is not sticky: it goes, and the temporary file is made anew.
class AnotherUsersLeftover : public testing::TestWithParam<unsigned> {};

TEST_P(AnotherUsersLeftover, GoesWhereTheRunMayRemoveIt)
{
    if (needs_root()) GTEST_SKIP() << fixture::cannot_make('o');
    fixture::temp_dir top;
    fixture::set_mode(top.path(), 0755);
    const std::string dir = top / "w";
    fixture::make_dir(dir);
    fixture::set_mode(dir, 0777);
    constexpr int owner = 4323;
    fixture::write_file(dir + "/" + S, old_set);
    fixture::set_owner(dir + "/" + S, owner, owner);
    fixture::write_file(dir + "/" + T, std::string("left over"));
    fixture::set_owner(dir + "/" + T, other, other);
    fixture::set_mode(dir + "/" + T, GetParam());
    fixture::temp_dir bin;
    fixture::set_mode(bin.path(), 0755);
    std::filesystem::copy_file(fixture::program(), bin / "vordant");
    fixture::run_options as_owner = fixture::in(dir);
    as_owner.uid = as_owner.gid = owner;
    const fixture::result r = fixture::run_program(bin / "vordant", {"--delete", S, "B"}, as_owner);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "removed B\n");
    EXPECT_EQ(fixture::read_file(dir + "/" + S), set_of({A(), Q(0x0120)}));
    EXPECT_EQ(fixture::list_dir(dir), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(Modes, AnotherUsersLeftover, testing::Values(0600u, 0644u, 0666u),
                         [](const testing::TestParamInfo<unsigned>& i) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Mode%04o", i.param);
                             return std::string(name);
                         });

// A temporary file that another run holds (its inode's lock) is that run's: this run fails and
// leaves it, byte for byte.
TEST(Exclusion, ATemporaryFileThatAnotherRunHoldsIsLeftToIt)
{
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS runs one program at a time";
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    fixture::write_file(d / T, std::string("being written"));
    const int fd = ::open((d / T).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &whole), 0);
    const fixture::result v = fixture::run({S, "/2.0", "/V"}, fixture::in(d.path()));
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(v.out, banner() + upd20 + e(2, {T}) + nodriver);
    const fixture::result l = fixture::run({"--delete", S, "B"}, fixture::in(d.path()));
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.err, "vordant: " + T +
                         ": cannot be made: another run is writing it\nvordant: nothing was removed from " +
                         S + "\n");
    ::close(fd);
    EXPECT_EQ(fixture::read_file(d / S), old_set);
    EXPECT_EQ(fixture::read_file(d / T),
              bytes({'b', 'e', 'i', 'n', 'g', ' ', 'w', 'r', 'i', 't', 't', 'e', 'n'}));
    EXPECT_EQ(fixture::list_dir(d.path()), (std::vector<std::string>{S, T}));
}

// A mode that cannot be given is a failure, whichever file it is for: the lock file (which no
// member of the group could open), the temporary file (which others could read), the new set file
// (which would not have the old one's mode). strace's fault injector fails the chmod.
TEST(Exclusion, AModeThatCannotBeGivenIsAFailure)
{
    const std::string strace = "/usr/bin/strace";
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS has no modes";
    if (!std::filesystem::exists(strace)) GTEST_SKIP() << "no strace (make check installs it)";
    const std::string refused = ": Operation not permitted\nvordant: nothing was removed from " + S + "\n";
    const std::vector<std::string> lines{"vordant: " + L + ": cannot be locked" + refused,
                                         "vordant: " + T + ": cannot be made" + refused,
                                         "vordant: " + S + ": cannot be replaced" + refused};
    for (std::size_t which = 1; which <= lines.size(); ++which) {
        fixture::temp_dir d;
        fixture::write_file(d / S, old_set);
        // A sanitizer's leak check cannot run under a tracer.
        fixture::run_options traced = fixture::in(d.path());
        traced.env = {"ASAN_OPTIONS=detect_leaks=0"};
        const fixture::result r =
            fixture::run_program(strace,
                                 {"-qq", "-o", "/dev/null", "-e", "trace=fchmod", "-e",
                                  "inject=fchmod:error=EPERM:when=" + std::to_string(which), "--",
                                  fixture::program(), "--delete", S, "B"},
                                 traced);
        EXPECT_EQ(r.status, 1) << which;
        EXPECT_EQ(r.err, lines[which - 1]);
        EXPECT_EQ(fixture::read_file(d / S), old_set) << which;
        EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S}) << which;
    }
}

// A set file that another program changes while a run waits at its question: the run replaces
// nothing, says so, and leaves the set file as that program left it.
struct changed_case {
    std::string name;
    std::function<void(const fixture::temp_dir&)> change;
    bool present;  // a set file stands there afterwards
};

void PrintTo(const changed_case& c, std::ostream* os) { *os << c.name; }

class ChangedUnderARun : public testing::TestWithParam<changed_case> {};

const bytes others = set_of({C()});

TEST_P(ChangedUnderARun, ReplacesNothing)
{
    const changed_case& c = GetParam();
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS runs one program at a time";
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    live_run run({S, "/D", "/V"}, d.path());
    ASSERT_TRUE(run.shows(question)) << run.out;
    c.change(d);
    const bytes after = c.present ? fixture::read_file(d / S) : bytes{};
    run.type("\r");
    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(run.out,
              banner() + m(32, {"QUILDOR ", "1.20"}) + m(33) + m(35, {S}) + question + e(14) + nodriver);
    if (c.present) {
        EXPECT_EQ(fixture::read_file(d / S), after);
    }
    std::vector<std::string> names;
    if (c.present) names.push_back(S);
    EXPECT_EQ(fixture::list_dir(d.path()), names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedUnderARun,
    testing::Values(changed_case{"ReplacedByAnotherFile",
                                 [](const fixture::temp_dir& d) {
                                     fixture::write_file(d / "other", others);
                                     std::filesystem::rename(d / "other", d / S);
                                 },
                                 true},
                    changed_case{"WrittenInPlace",
                                 [](const fixture::temp_dir& d) {
                                     std::FILE* f = std::fopen((d / S).c_str(), "ab");
                                     std::fputc('x', f);
                                     std::fclose(f);
                                 },
                                 true},
                    changed_case{"Removed",
                                 [](const fixture::temp_dir& d) { std::filesystem::remove(d / S); }, false}),
    [](const testing::TestParamInfo<changed_case>& i) { return i.param.name; });

// Every signal that ends a run and can be caught, at the removal's question with its input a
// pipe: the lock file goes with the run, the set file stays as it was, and the run ends as the
// signal ends it (SIGINT, SIGTERM and SIGHUP: status 1).
class SignalAtTheQuestion : public testing::TestWithParam<int> {};

TEST_P(SignalAtTheQuestion, LeavesNothingBehind)
{
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS has no such signals";
    const int sig = GetParam();
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    live_run run({S, "/D", "/V"}, d.path());
    ASSERT_TRUE(run.shows(question)) << run.out;
    ASSERT_EQ(fixture::list_dir(d.path()), (std::vector<std::string>{S, L}));
    run.signal(sig);
    const int status = run.finish();
    if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP)
        EXPECT_EQ(status, 1);
    else
        EXPECT_EQ(status, -1 - sig);
    EXPECT_EQ(fixture::read_file(d / S), old_set);
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheQuestion,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                         SIGVTALRM, SIGPROF, SIGXCPU),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(sigabbrev_np(i.param));
                         });

}  // namespace
#endif
