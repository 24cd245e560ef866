// The lock of the set file's directory (POSIX): what another user who can only read the directory
// holds never holds a run back, a run that waits says so, and what stands under the lock file's
// name is either a lock file nobody holds, which the run takes and removes, or left alone.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>

#include "fixture.h"
#include "live_run.h"
#include "sets.h"

namespace {

using namespace sets;

const bytes old_set = set_of({A(), Q(0x0110), B()});
const std::string installed20 =
    banner() + upd20 + m(27, {S}) + m(29) + m(30, {"QUILDOR", "1.20"}) + m(31, {"2.0"});
const std::string waiting_line = "Waiting for another run that changes the directory of " + S + "...\n\n";

// Another user, who can read the directory and the set file and nothing more, holds every lock
// that such a user can take there: flock and a read lock on the directory and on the set file, and
// any lock on the lock file, if it can open it at all. It holds them until it is killed, or for a
// minute; `held` tells which it got.
class reader_holds {
public:
    explicit reader_holds(const std::string& dir)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(1234) != 0 || ::setuid(1234) != 0) ::_exit(1);
            std::string got;
            auto lock_both = [&got](int fd, const char* what) {
                if (fd < 0) return;
                struct flock whole {};
                whole.l_type = F_RDLCK;
                whole.l_whence = SEEK_SET;
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || ::flock(fd, LOCK_SH | LOCK_NB) == 0)
                    got += std::string(what) + " flock,";
                if (::fcntl(fd, F_SETLK, &whole) == 0) got += std::string(what) + " read lock,";
                whole.l_type = F_WRLCK;
                if (::fcntl(fd, F_SETLK, &whole) == 0) got += std::string(what) + " write lock,";
            };
            lock_both(::open(dir.c_str(), O_RDONLY | O_DIRECTORY), "directory");
            lock_both(::open((dir + "/" + S).c_str(), O_RDONLY), "set file");
            int lf = ::open((dir + "/" + L).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
            if (lf < 0) lf = ::open((dir + "/" + L).c_str(), O_RDONLY | O_NOFOLLOW);
            lock_both(lf, "lock file");
            got += "\n";
            if (::write(ready[1], got.data(), got.size()) < 0) ::_exit(1);
            ::alarm(60);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char buf[256];
        const ssize_t n = ::read(ready[0], buf, sizeof buf);
        if (n > 0) held.assign(buf, static_cast<std::size_t>(n));
        ::close(ready[0]);
    }
    ~reader_holds()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    reader_holds(const reader_holds&) = delete;
    reader_holds& operator=(const reader_holds&) = delete;
    bool still_holding() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    std::string held;

private:
    pid_t pid_ = -1;
};

struct reader_case {
    std::string name;
    bool leftover;  // a lock file of root's that no run holds: a killed run's (0600), or one
                    // that a reader may open (0644)
    unsigned leftover_mode;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    bytes after;
};

void PrintTo(const reader_case& c, std::ostream* os) { *os << c.name; }

class ReaderHolds : public testing::TestWithParam<reader_case> {};

TEST_P(ReaderHolds, NoRunWaitsForIt)
{
    const reader_case& c = GetParam();
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS runs one program at a time, without a lock";
    if (!fixture::is_root()) GTEST_SKIP() << fixture::cannot_make('o');
    fixture::temp_dir d;
    fixture::set_mode(d.path(), 0755);
    fixture::write_file(d / S, old_set);
    fixture::set_mode(d / S, 0644);
    if (c.leftover) {
        fixture::write_file(d / L, std::string());
        fixture::set_mode(d / L, c.leftover_mode);
    }
    const reader_holds reader(d.path());
    ASSERT_NE(reader.held.find("directory flock"), std::string::npos) << reader.held;
    const fixture::result r = fixture::run(c.args, fixture::in(d.path()));
    EXPECT_TRUE(reader.still_holding()) << "the run waited for the reader to let go";
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fixture::read_file(d / S), c.after);
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderHolds,
    testing::Values(
        reader_case{
            "Update", false, 0, {S, "/2.0", "/V"}, 0, installed20, "", set_of({A(), B(), carried_Q()})},
        reader_case{"UpdateBesideALeftoverLockFile",
                    true,
                    0600,
                    {S, "/2.0", "/V"},
                    0,
                    installed20,
                    "",
                    set_of({A(), B(), carried_Q()})},
        reader_case{
            "Delete", false, 0, {"--delete", S, "B"}, 0, "removed B\n", "", set_of({A(), Q(0x0110)})}),
    [](const testing::TestParamInfo<reader_case>& i) { return i.param.name; });

// A lock file of root's that a reader may open (made by hand, or left by a killed run before the
// directory was made narrower) may be held by a run, so no run removes it: the run waits while
// the reader holds its lock, and once the run holds it, removes it; the lock file made after it
// has the directory's mode, which keeps the reader out.
TEST(Lock, ALockFileThatReadersMayOpenHoldsRunsBackOnlyWhileTheyHoldIt)
{
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS runs one program at a time, without a lock";
    if (!fixture::is_root()) GTEST_SKIP() << fixture::cannot_make('o');
    fixture::temp_dir d;
    fixture::set_mode(d.path(), 0755);
    fixture::write_file(d / S, old_set);
    fixture::set_mode(d / S, 0644);
    fixture::write_file(d / L, std::string());
    fixture::set_mode(d / L, 0644);
    auto reader = std::make_unique<reader_holds>(d.path());
    ASSERT_NE(reader->held.find("lock file read lock"), std::string::npos) << reader->held;
    fixture::live_run run({S, "/2.0", "/V"}, d.path());
    ASSERT_TRUE(run.shows(waiting_line)) << run.out;
    reader.reset();
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.out, banner() + upd20 + waiting_line + m(27, {S}) + m(29) + m(30, {"QUILDOR", "1.20"}) +
                           m(31, {"2.0"}));
    EXPECT_EQ(fixture::read_file(d / S), set_of({A(), B(), carried_Q()}));
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
    // Now the reader holds no run back.
    const reader_holds again(d.path());
    EXPECT_EQ(again.held.find("lock file"), std::string::npos) << again.held;
    EXPECT_EQ(fixture::run({"--delete", S, "B"}, fixture::in(d.path())).status, 0);
    EXPECT_TRUE(again.still_holding());
}

using fixture::live_run;

struct waiting_case {
    std::string name;
    std::vector<std::string> args;
    bool on_error;       // the notice goes to standard error (a long option)
    std::string notice;  // the line that says the run waits
    std::string out;     // all that the run prints, once the other has let go
    std::string err;
    bytes after;  // the set file: the removal first, then this run's change
};

void PrintTo(const waiting_case& c, std::ostream* os) { *os << c.name; }

class Waiting : public testing::TestWithParam<waiting_case> {};

TEST_P(Waiting, ARunThatWaitsASecondSaysSoAndTakesItsTurn)
{
    const waiting_case& c = GetParam();
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS runs one program at a time, without a lock";
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    // A removal holds the lock while it asks for Enter.
    live_run first({S, "/D", "/V"}, d.path());
    ASSERT_TRUE(first.shows(m(36))) << first.out;
    live_run second(c.args, d.path());
    ASSERT_TRUE(second.shows(c.notice, c.on_error)) << second.out << second.err;
    first.type("\r");
    EXPECT_EQ(first.finish(), 255);
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(second.out, c.out);
    EXPECT_EQ(second.err, c.err);
    EXPECT_EQ(fixture::read_file(d / S), c.after);
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Waiting,
    testing::Values(waiting_case{"UpdateUnderV",
                                 {S, "/2.0", "/V"},
                                 false,
                                 waiting_line,
                                 banner() + upd20 + waiting_line + m(27, {S}) + m(29) +
                                     m(30, {"QUILDOR", "1.20"}) + m(31, {"2.0"}),
                                 "",
                                 set_of({A(), B(), carried_Q()})},
                    waiting_case{"Delete",
                                 {"--delete", S, "B"},
                                 true,
                                 "vordant: " + S + ": waiting for another run that changes its directory\n",
                                 "removed B\n",
                                 "vordant: " + S + ": waiting for another run that changes its directory\n",
                                 set_of({A()})}),
    [](const testing::TestParamInfo<waiting_case>& i) { return i.param.name; });

// What stands under the lock file's name before the run: what a killed run left is a lock file
// nobody holds, which the run takes and removes; anything else is refused and left as it was.
struct planted_case {
    std::string name;
    char type;  // 'f' an empty file, 'l' a link to keep.txt, 'd' a dangling link, 'h' a second name
                // of keep.txt, 'p' a FIFO, 'D' a directory
    int status;
    std::string out;
    bytes after;
};

void PrintTo(const planted_case& c, std::ostream* os) { *os << c.name; }

class Planted : public testing::TestWithParam<planted_case> {};

TEST_P(Planted, UnderTheLockFileName)
{
    const planted_case& c = GetParam();
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS runs one program at a time, without a lock";
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    fixture::write_file(d / "keep.txt", std::string("keep"));
    switch (c.type) {
    case 'f':
        fixture::write_file(d / L, std::string());
        break;
    case 'l':
        ASSERT_TRUE(fixture::make_symlink(d / L, "keep.txt"));
        break;
    case 'd':
        ASSERT_TRUE(fixture::make_symlink(d / L, "gone.txt"));
        break;
    case 'h':
        ASSERT_TRUE(fixture::make_hard_link(d / L, d / "keep.txt"));
        break;
    case 'p':
        ASSERT_TRUE(fixture::make_fifo(d / L));
        break;
    case 'D':
        fixture::make_dir(d / L);
        break;
    }
    const fixture::object_info before = fixture::look(d / L);
    const fixture::result r = fixture::run({S, "/2.0", "/V"}, fixture::in(d.path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(fixture::read_file(d / S), c.after);
    EXPECT_EQ(fixture::read_file(d / "keep.txt"), bytes({'k', 'e', 'e', 'p'}));
    std::vector<std::string> left{S, L, "keep.txt"};
    if (c.type == 'f') left.erase(left.begin() + 1);
    EXPECT_EQ(fixture::list_dir(d.path()), left);
    if (c.type != 'f') {
        EXPECT_EQ(fixture::look(d / L).type, before.type);
        EXPECT_EQ(fixture::look(d / L).target, before.target);
    }
}

// A lock that cannot be had is named as the lock file it is.
const std::string lock_refused = banner() + upd20 + e(2, {L}) + nodriver;

INSTANTIATE_TEST_SUITE_P(Cases, Planted,
                         testing::Values(planted_case{"LeftoverOfAKilledRun", 'f', 0, installed20,
                                                      set_of({A(), B(), carried_Q()})},
                                         planted_case{"LinkElsewhere", 'l', 1, lock_refused, old_set},
                                         planted_case{"DanglingLink", 'd', 1, lock_refused, old_set},
                                         planted_case{"SecondNameOfAnotherFile", 'h', 1, lock_refused,
                                                      old_set},
                                         planted_case{"Fifo", 'p', 1, lock_refused, old_set},
                                         planted_case{"Directory", 'D', 1, lock_refused, old_set}),
                         [](const testing::TestParamInfo<planted_case>& i) { return i.param.name; });

// A long option names the lock file that it cannot take, and the reason.
TEST(Lock, ALockThatCannotBeHadIsNamedAsTheLockFile)
{
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS runs one program at a time, without a lock";
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    fixture::make_dir(d / L);
    const fixture::result r = fixture::run({"--delete", S, "B"}, fixture::in(d.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vordant: " + L +
                         ": cannot be locked: something other than a file of its own stands under the name\n"
                         "vordant: nothing was removed from " +
                         S + "\n");
    EXPECT_EQ(fixture::read_file(d / S), old_set);
}

TEST(Lock, WhatAKilledRunLeavesTheNextRunTakesAndRemoves)
{
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS runs one program at a time, without a lock";
    fixture::temp_dir d;
    fixture::write_file(d / S, old_set);
    // The host calls of a clean run, on a copy.
    fixture::temp_dir logdir, probe;
    fixture::write_file(probe / S, old_set);
    fixture::run_options opt = fixture::in(probe.path());
    opt.env = {"VORDANT_CALL_LOG=" + (logdir / "calls")};
    fixture::run_program(fixture::faults_program(), {S, "/2.0"}, opt);
    const std::vector<std::string> calls = fixture::read_lines(logdir / "calls");
    const auto at = std::find(calls.begin(), calls.end(), "lock_dir_of");
    ASSERT_NE(at, calls.end());
    // Killed once it holds the lock.
    opt = fixture::in(d.path());
    opt.env = {"VORDANT_KILL_AT=" + std::to_string(at - calls.begin() + 1)};
    EXPECT_EQ(fixture::run_program(fixture::faults_program(), {S, "/2.0"}, opt).status,
              fixture::killed_status);
    EXPECT_EQ(fixture::list_dir(d.path()), (std::vector<std::string>{S, L}));
    const fixture::result r = fixture::run({S, "/2.0", "/V"}, fixture::in(d.path()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, installed20);
    EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S});
}

}  // namespace
#endif
