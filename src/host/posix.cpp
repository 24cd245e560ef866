// The system calls of the host layer on POSIX (Linux, macOS).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/system.h"
#include "text/ascii.h"

namespace host::sys {
namespace {

int fd_of(handle h) { return static_cast<int>(h); }

bool present(const std::string& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The name in directory `dir` that equals `name` but for case, when exactly one does.
std::string match_in(const std::string& dir, const std::string& name)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return name;
    std::string found;
    int count = 0;
    while (const dirent* e = ::readdir(d)) {
        if (ascii::same_ignoring_case(e->d_name, name)) {
            found = e->d_name;
            ++count;
        }
    }
    ::closedir(d);
    return count == 1 ? found : name;
}

// Backslashes become slashes; a path that does not exist under its exact name is looked up
// component by component without regard to case. What is not found stays as given.
std::string resolve(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || present(path)) return path;
    std::string done;
    std::size_t i = 0;
    while (i < path.size() && path[i] == '/')
        done += path[i++];
    while (i < path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(i, end - i);
        std::string name = part;
        if (!part.empty() && part != "." && part != ".." && !present(done + part))
            name = match_in(done, part);
        done += name;
        while (end < path.size() && path[end] == '/')
            done += path[end++];
        i = end;
    }
    return done;
}

// The owner's write bit, tested by the program so that it holds for the super-user too.
bool readonly(const std::string& resolved)
{
    struct stat st {};
    return ::stat(resolved.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

std::string parent_of(const std::string& p)
{
    const std::size_t cut = p.find_last_of('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return p.substr(0, cut);
}

bool sync_dir(const std::string& dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool open_read(const std::string& path, handle& h)
{
    const int fd = ::open(resolve(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    h = fd;
    return true;
}

bool open_rw_create(const std::string& path, handle& h)
{
    const int fd = ::open(resolve(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    h = fd;
    return true;
}

std::int64_t read_at(handle h, void* buf, std::size_t n, std::int64_t pos)
{
    ssize_t got;
    while ((got = ::pread(fd_of(h), buf, n, pos)) < 0 && errno == EINTR) {
    }
    return got;
}

std::int64_t write_at(handle h, const void* buf, std::size_t n, std::int64_t pos)
{
    ssize_t put;
    while ((put = ::pwrite(fd_of(h), buf, n, pos)) < 0 && errno == EINTR) {
    }
    return put;
}

std::int64_t size(handle h)
{
    struct stat st {};
    return ::fstat(fd_of(h), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool sync(handle h) { return ::fsync(fd_of(h)) == 0; }

void close(handle h) { ::close(fd_of(h)); }

bool remove(const std::string& path) { return ::unlink(resolve(path).c_str()) == 0; }

bool is_directory(const std::string& path)
{
    struct stat st {};
    return ::stat(resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_readonly(const std::string& path) { return readonly(resolve(path)); }

void clear_readonly(const std::string& path)
{
    const std::string p = resolve(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) ::chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

bool replace(const std::string& from, const std::string& to)
{
    const std::string src = resolve(from);
    const std::string dst = resolve(to);
    struct stat st {};
    if (::stat(dst.c_str(), &st) == 0) ::chmod(src.c_str(), st.st_mode & 07777);
    if (::rename(src.c_str(), dst.c_str()) != 0) return false;
    sync_dir(parent_of(dst));
    return true;
}

namespace {

struct held_lock {
    dev_t dev;
    ino_t ino;
    int fd;
};
std::vector<held_lock> locks;

}  // namespace

bool lock_dir_of(const std::string& path)
{
    const int fd = ::open(parent_of(resolve(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    for (const held_lock& l : locks) {
        if (l.dev == st.st_dev && l.ino == st.st_ino) {
            ::close(fd);
            return true;
        }
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    locks.push_back({st.st_dev, st.st_ino, fd});
    return true;
}

void release_locks()
{
    for (const held_lock& l : locks)
        ::close(l.fd);
    locks.clear();
}

bool slash_is_root() { return true; }

void out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

namespace {

struct termios saved_tty;
volatile sig_atomic_t tty_raw = 0;

void restore_tty()
{
    if (tty_raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_tty);
        tty_raw = 0;
    }
}

// A signal that ends the program during the key wait must not leave the terminal raw.
void on_signal(int sig)
{
    restore_tty();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

int read_key()
{
    std::fflush(stdout);
    unsigned char c = 0;
    ssize_t got;
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_tty) == 0) {
        struct termios raw = saved_tty;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            ::signal(sig, on_signal);
        tty_raw = 1;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        while ((got = ::read(STDIN_FILENO, &c, 1)) < 0 && errno == EINTR) {
        }
        restore_tty();
    } else {
        while ((got = ::read(STDIN_FILENO, &c, 1)) < 0 && errno == EINTR) {
        }
    }
    if (got != 1) return -1;
    return c == 0x0A ? 0x0D : c;
}

void terminate(int status)
{
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace host::sys
