// The key wait on a terminal: one key without Enter and without echo, the terminal restored.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

// Drives the program on a pseudo-terminal, because a key wait that changes terminal settings
// cannot be tested through a pipe. The helper forks a child onto the slave side, collects what
// appears on the master side, and answers once the prompt has been seen, with keys or with a
// signal. It then takes the exit status and reads the terminal settings as the child left them.
// The tests check that these are line mode and echo again, whichever way the run ended.
struct tty_run {
    // Stays -2 when no pseudo-terminal could be opened or the run did not end in time.
    int status = -2;
    std::string out;
    termios after{};
};

// Runs the program on a pseudo-terminal and types `keys` once the prompt is shown, or sends it
// `signal` there.
tty_run run_on_tty(const std::string& cwd, const std::vector<std::string>& args, const std::string& keys,
                   int signal = 0)
{
    tty_run r;
    // The parent keeps its own slave descriptor open to the end, so the settings can still be read
    // after the child is gone.
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
    const pid_t pid = ::fork();
    // The child starts a new session and takes the slave as its controlling terminal. Without
    // that, a typed Ctrl-C would not be turned into SIGINT for it.
    if (pid == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(slave, fd);
        ::close(master);
        ::close(slave);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        fixture::exec_program(fixture::program(), args);
    }
    // A run that never leaves its key wait is given up after 20 seconds instead of holding up the
    // whole suite.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool typed = false;
    int st = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        // The wait is short, so the loop comes round to see the child's end even when no output
        // arrives.
        if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t got = ::read(master, buf, sizeof buf);
            if (got > 0) r.out.append(buf, static_cast<std::size_t>(got));
        }
        // Output may come in pieces, so the search covers all that was collected so far. Keys
        // typed before the wait begins could still be echoed.
        if (!typed && r.out.find("Press ESC") != std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it reach the key wait
            if (signal) ::kill(pid, signal);
            if (!signal && ::write(master, keys.data(), keys.size()) < 0) break;
            typed = true;
        }
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            // An exit gives its status, a death by signal the negated signal number: SIGQUIT, 3,
            // becomes -3.
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            break;
        }
    }
    if (r.status == -2) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
    }
    ::tcgetattr(slave, &r.after);
    ::close(master);
    ::close(slave);
    return r;
}

// No Enter is typed. A terminal in line mode would hold both keys back, so the run can end by ESC
// only if it has switched that mode off.
TEST(Terminal, EscIsReadAloneAndTheTerminalIsRestored)
{
    fixture::temp_dir dir;
    const bytes file = set_of({A(), Q(0x0120)});
    fixture::write_file(dir / "MAIN.SET", file);
    const tty_run r = run_on_tty(dir.path(), {"MAIN.SET", "/D", "/V"}, "Z\x1b");
    EXPECT_EQ(r.status, 1) << r.out;
    // Echo would send the Z back to the master side, where it would be collected with the output.
    EXPECT_EQ(r.out.find('Z'), std::string::npos) << "the key was echoed";
    EXPECT_TRUE(r.after.c_lflag & ICANON);
    EXPECT_TRUE(r.after.c_lflag & ECHO);
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), file);
}

TEST(Terminal, EnterRemovesTheManager)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", set_of({A(), Q(0x0120)}));
    // The terminal may hand over the carriage return as a line feed; on this platform both count
    // as Enter.
    const tty_run r = run_on_tty(dir.path(), {"MAIN.SET", "/D", "/V"}, "\r");
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_TRUE(r.after.c_lflag & ICANON);
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), set_of({A()}));
}

TEST(Terminal, InterruptAtTheQuestionFailsTheRunAndRestoresTheTerminal)
{
    fixture::temp_dir dir;
    const bytes file = set_of({A(), Q(0x0120)});
    fixture::write_file(dir / "MAIN.SET", file);
    const tty_run r = run_on_tty(dir.path(), {"MAIN.SET", "/D", "/V"}, "\x03");  // Ctrl-C: SIGINT
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.after.c_lflag & ICANON);
    EXPECT_TRUE(r.after.c_lflag & ECHO);
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), file);
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"MAIN.SET"});
}

TEST(Terminal, EverySignalThatEndsTheRunAtTheQuestionRestoresTheTerminal)
{
    // The endings of a run give status 1; any other signal ends it as that signal does.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                          SIGXCPU, SIGRTMIN, SIGRTMAX}) {
        // Each signal gets its own directory and terminal, so the settings checked are those of
        // its own run.
        fixture::temp_dir dir;
        const bytes file = set_of({A(), Q(0x0120)});
        fixture::write_file(dir / "MAIN.SET", file);
        const tty_run r = run_on_tty(dir.path(), {"MAIN.SET", "/D", "/V"}, "", sig);
        const bool ending = sig == SIGINT || sig == SIGTERM || sig == SIGHUP;
        EXPECT_EQ(r.status, ending ? 1 : -sig) << "signal " << sig;
        EXPECT_TRUE(r.after.c_lflag & ICANON) << "signal " << sig;
        EXPECT_TRUE(r.after.c_lflag & ECHO) << "signal " << sig;
        EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), file) << "signal " << sig;
    }
}

}  // namespace
