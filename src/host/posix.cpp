// The POSIX half of the host layer (Linux, macOS).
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
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/seam.h"
#include "host/slots.h"

namespace host {
namespace {

slot_table<int> table;

file take_slot(int fd)
{
    const file f = table.take(fd);
    if (f == no_file) ::close(fd);
    return f;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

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
        if (same_ignoring_case(e->d_name, name)) {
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

}  // namespace

file open_read(const std::string& path)
{
    if (seam::fail("open_read")) return no_file;
    const int fd = ::open(resolve(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return no_file;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return no_file;
    }
    return take_slot(fd);
}

file open_rw_create(const std::string& path)
{
    if (seam::fail("open_rw_create")) return no_file;
    const std::string p = resolve(path);
    if (readonly(p)) return no_file;
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return no_file;
    return take_slot(fd);
}

std::int64_t read(file f, void* buf, std::size_t n)
{
    if (seam::fail("read")) return -1;
    auto* s = table.find(f);
    if (!s) return -1;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(s->h, static_cast<char*>(buf) + done, n - done, s->pos + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    s->pos += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
}

std::int64_t write(file f, const void* buf, std::size_t n)
{
    if (seam::fail("write")) n /= 2;  // a full disk: only part of it goes out
    auto* s = table.find(f);
    if (!s) return -1;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t put = ::pwrite(s->h, static_cast<const char*>(buf) + done, n - done, s->pos + done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    s->pos += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
}

bool seek(file f, std::int64_t offset)
{
    if (seam::fail("seek")) return false;
    return table.seek(f, offset);
}

std::int64_t length(file f)
{
    if (seam::fail("length")) return -1;
    auto* s = table.find(f);
    struct stat st {};
    if (!s || ::fstat(s->h, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool flush(file f)
{
    if (seam::fail("flush")) return false;
    auto* s = table.find(f);
    return s && ::fsync(s->h) == 0;
}

void close(file f)
{
    if (auto* s = table.find(f)) ::close(s->h);
    table.release(f);
}

bool remove(const std::string& path)
{
    if (seam::fail("remove")) return false;
    const std::string p = resolve(path);
    return !readonly(p) && ::unlink(p.c_str()) == 0;
}

bool is_directory(const std::string& path)
{
    if (seam::fail("is_directory")) return false;
    struct stat st {};
    return ::stat(resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_readonly(const std::string& path)
{
    if (seam::fail("is_readonly")) return false;
    return readonly(resolve(path));
}

void clear_readonly(const std::string& path)
{
    if (seam::fail("clear_readonly")) return;
    const std::string p = resolve(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) ::chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

namespace {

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

bool replace(const std::string& from, const std::string& to)
{
    if (seam::fail("replace")) return false;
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
    if (seam::fail("lock_dir_of")) return false;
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
    if (seam::fail("read_key")) return -1;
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

void exit(int status)
{
    seam::finish();
    std::fflush(stdout);
    std::exit(status & 0xFF);
}

}  // namespace host
