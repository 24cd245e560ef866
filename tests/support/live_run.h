// A run of a program whose input the test keeps open and whose output it reads as it comes (POSIX).
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "fixture.h"

namespace fixture {

class live_run {
public:
    // A run of `program` (the built program unless another is named) with the options' directory,
    // environment and user; its input is a pipe that the test keeps open.
    live_run(const std::vector<std::string>& args, const std::string& cwd) : live_run(args, in(cwd)) {}
    live_run(const std::vector<std::string>& args, const run_options& opt,
             const std::string& program = fixture::program())
    {
        const started child = spawn(program, args, opt);
        pid_ = child.pid;
        in_ = child.in;
        out_ = child.out;
        err_ = child.err;
    }
    ~live_run()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) ::close(fd);
    }
    live_run(const live_run&) = delete;
    live_run& operator=(const live_run&) = delete;

    // Reads until `text` stands in standard output (or error): false when the run ends first, or
    // has not printed it within a minute (it is then taken to wait silently).
    bool shows(const std::string& text, bool on_error = false)
    {
        const std::string& seen = on_error ? err : out;
        const std::time_t give_up = std::time(nullptr) + 60;
        while (seen.find(text) == std::string::npos) {
            if (std::time(nullptr) > give_up || !read_some(1000)) return false;
        }
        return true;
    }
    // Reads what comes for `ms` milliseconds; false once the run has ended.
    bool runs_for(int ms)
    {
        const std::time_t until = std::time(nullptr) + (ms + 999) / 1000;
        while (std::time(nullptr) < until)
            if (!read_some(100)) return false;
        return true;
    }
    void type(const std::string& keys)
    {
        if (::write(in_, keys.data(), keys.size()) < 0) return;
    }
    void signal(int sig) const { ::kill(pid_, sig); }
    // Its exit status once it has ended (-1 - the signal's number when a signal ended it);
    // everything it printed is then in out and err.
    int finish()
    {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
        while (read_some(-1)) {
        }
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? -1 - WTERMSIG(st) : -1;
    }
    std::string out, err;

private:
    // What one of the outputs has ready, waiting up to `ms`; false once both have ended.
    bool read_some(int ms)
    {
        struct pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (out_ < 0 && err_ < 0) return false;
        if (::poll(p, 2, ms) <= 0) return true;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            int& fd = i == 0 ? out_ : err_;
            if (n <= 0) {
                ::close(fd);
                fd = -1;
            } else {
                (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
            }
        }
        return out_ >= 0 || err_ >= 0;
    }
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
};

}  // namespace fixture
#endif
