// The system calls of the host layer on POSIX (Linux, macOS).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "host/seam.h"
#include "host/system.h"

namespace host::sys {
namespace {

int fd_of(handle h) { return static_cast<int>(h); }

bool present(const std::string& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The names of the directories read so far in this run: each is read once. Each name is kept by
// its ASCII letters in upper case, so that the names that differ from it only in case are found at
// once however many the directory holds (a run of --extract gives it hundreds).
struct listing {
    std::string dir;
    std::unordered_multimap<std::string, std::string> names;
};
std::vector<listing> listings;

std::string folded(std::string name)
{
    for (char& c : name)
        c = ascii::upper(c);
    return name;
}

const listing& listing_of(const std::string& dir)
{
    for (const listing& l : listings)
        if (l.dir == dir) return l;
    listing l{dir, {}};
    if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            l.names.emplace(folded(e->d_name), e->d_name);
        ::closedir(d);
    }
    listings.push_back(static_cast<listing&&>(l));
    return listings.back();
}

// The name in directory `dir` that equals `name` but for case, when exactly one does.
std::string match_in(const std::string& dir, const std::string& name)
{
    const auto [first, end] = listing_of(dir).names.equal_range(folded(name));
    return first != end && std::next(first) == end ? first->second : name;
}

// A directory already read learns a name that the run has given, so that the name is found in
// any case after this; or forgets one that the run has taken away.
void learn(const std::string& path, bool given = true)
{
    const std::size_t cut = path.find_last_of('/');
    const std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);  // as locate keys it
    const std::string name = path.substr(cut == std::string::npos ? 0 : cut + 1);
    for (listing& l : listings) {
        if (l.dir != dir) continue;
        const std::string key = folded(name);
        if (given) {
            l.names.emplace(key, name);
            continue;
        }
        const auto [first, end] = l.names.equal_range(key);
        for (auto at = first; at != end; ++at) {
            if (at->second == name) {
                l.names.erase(at);
                break;
            }
        }
    }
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
    if (ok) seam::trace(seam::op::dir_sync, -1, 0, dir.c_str(), dir.size());
    return ok;
}

// The device and inode of a file, as the registry of the endings and the compare keep them.
void fill(file_identity& id, const struct stat& st)
{
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.present = true;
}

bool same_inode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

namespace {

// Backslashes become slashes; a path that does not exist under its exact name is looked up
// component by component without regard to case. `seen`: the whole path is known to be missing
// under its exact name, or need not be looked at under it.
std::string located(const std::string& typed, bool seen)
{
    std::string path = typed;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || (!seen && present(path))) return path;
    std::string done;
    std::size_t i = 0;
    while (i < path.size() && path[i] == '/')
        done += path[i++];
    while (i < path.size()) {
        std::size_t end = path.find('/', i);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(i, end - i);
        std::string name = part;
        // The whole path as typed is known to be missing (or need not be looked at as typed): its
        // last name needs no look of its own.
        if (!part.empty() && part != "." && part != ".." && (done + part == path || !present(done + part)))
            name = match_in(done, part);
        done += name;
        while (end < path.size() && path[end] == '/')
            done += path[end++];
        i = end;
    }
    return done;
}

}  // namespace

std::string locate(const std::string& typed) { return located(typed, false); }

// A name that a new file takes needs no look under its exact spelling: the taking refuses it.
std::string locate_new(const std::string& typed) { return located(typed, true); }

std::string link_target(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string target = real;
    std::free(real);
    return target;
}

bool open_read(const std::string& path, handle& h, bool& not_regular)
{
    // Without waiting: a FIFO or a device is refused below, not read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool seen = ::fstat(fd, &st) == 0;
    if (!seen || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        const int why = !seen || S_ISREG(st.st_mode) ? errno : EISDIR;
        not_regular = seen && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
        ::close(fd);
        errno = why;  // the reason that a run gives
        return false;
    }
    h = fd;
    return true;
}

bool identity_of(handle h, file_identity& id)
{
    struct stat st {};
    if (::fstat(fd_of(h), &st) != 0) return false;
    fill(id, st);
    return true;
}

bool identity_at(const std::string& path, file_identity& id)
{
    struct stat st {};
    id = {};
    if (::stat(path.c_str(), &st) == 0) {
        fill(id, st);
        return true;
    }
    return errno == ENOENT;
}

bool names_file(const std::string& path, const file_identity& id)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_dev) == id.device &&
           static_cast<std::uint64_t>(st.st_ino) == id.inode;
}

bool is_foreign_file(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid != ::geteuid();
}

bool open_as_is(const std::string& path, handle& h)
{
    // Never through a link; a FIFO opens without waiting, to be refused when it is looked at.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    h = fd;
    return true;
}

object_seen look_at(handle h, const std::string& path)
{
    object_seen seen;
    struct stat st {};
    struct stat named {};
    if (::fstat(fd_of(h), &st) != 0) return seen;
    seen.regular = S_ISREG(st.st_mode);
    seen.names = static_cast<std::uint32_t>(st.st_nlink);
    seen.foreign = st.st_uid != ::geteuid();
    // The name must still be this very file, and no link to it.
    seen.link = ::lstat(path.c_str(), &named) != 0 || S_ISLNK(named.st_mode) || named.st_dev != st.st_dev ||
                named.st_ino != st.st_ino;
    return seen;
}

bool take_over(handle h)
{
    const int fd = fd_of(h);
    return ::fcntl(fd, F_SETFL, 0) == 0 && ::ftruncate(fd, 0) == 0 && ::fchmod(fd, 0600) == 0;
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

#ifdef VORDANT_SYNCS_ALL
bool sync_all(handle h) { return ::syncfs(fd_of(h)) == 0; }
#endif

std::size_t batch_room()
{
    // The descriptors that the limit leaves, less those that the run keeps for itself (the standard
    // three, the set file, a trace) and those its parent may have left it.
    constexpr rlim_t kept = 32;
    constexpr std::size_t most = batch_open_files;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return most;
    const rlim_t left = limit.rlim_cur > kept ? limit.rlim_cur - kept : 1;
    const std::size_t room = left < most ? static_cast<std::size_t>(left) : most;
    return has_unnamed_files || room < static_cast<std::size_t>(batch_named_files)
               ? room
               : static_cast<std::size_t>(batch_named_files);
}

bool create_new(const std::string& path, handle& h)
{
    // O_EXCL with O_CREAT takes no name that stands, and follows no link, not even a dangling one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    h = fd;
    learn(path);
    return true;
}

#ifdef VORDANT_UNNAMED_FILES
bool create_unnamed(const std::string& path, handle& h)
{
    const int fd = ::open(parent_of(path).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    h = fd;
    return true;
}

bool link_unnamed(handle h, const std::string& to)
{
    // By the handle itself where the run may (the super-user), else by its name in /proc; which of
    // the two works is learnt once.
    static bool by_proc = false;
    int rc = -1;
    if (!by_proc) {
        rc = ::linkat(fd_of(h), "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH);
        if (rc != 0 && (errno == ENOENT || errno == EPERM)) by_proc = true;
    }
    if (by_proc) {
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_of(h));
        rc = ::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
    }
    if (rc != 0) return false;
    learn(to);
    return true;
}
#endif

bool dos_time(handle h, std::uint16_t& date, std::uint16_t& time)
{
    struct stat st {};
    struct tm t {};
    if (::fstat(fd_of(h), &st) != 0 || !::localtime_r(&st.st_mtime, &t)) return false;
    if (t.tm_year < 80) t = tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};         // 1980-01-01 00:00:00
    if (t.tm_year > 207) t = tm{58, 59, 23, 31, 11, 207, 0, 0, 0, 0, nullptr};  // 2107-12-31 23:59:58
    date = static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return true;
}

namespace {

// The moment of a local date and time, as mktime finds it; but the time zone is read once a run
// (localtime_r keeps it), where mktime looks at it again on every call.
time_t local_moment(const struct tm& t)
{
    // Days since 1970-01-01 of the proleptic Gregorian calendar.
    const long y = t.tm_year + 1900 - (t.tm_mon < 2 ? 1 : 0);
    const long era = y / 400;
    const long yoe = y - era * 400;
    const long mp = (t.tm_mon + 10) % 12;
    const long doy = (153 * mp + 2) / 5 + t.tm_mday - 1;
    const long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    const time_t as_utc = static_cast<time_t>(days) * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
    // The zone's offset at that moment; once more where the offset there differs (a change of
    // summer time between the two).
    struct tm local {};
    time_t when = as_utc;
    for (int pass = 0; pass < 2; ++pass) {
        if (!::localtime_r(&when, &local)) return as_utc;
        const time_t next = as_utc - local.tm_gmtoff;
        if (next == when) break;
        when = next;
    }
    return when;
}

}  // namespace

bool set_dos_time(handle h, std::uint16_t date, std::uint16_t time)
{
    struct tm t {};
    t.tm_year = (date >> 9) + 80;
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    const time_t when = local_moment(t);
    const struct timespec both[2] = {{when, 0}, {when, 0}};
    return ::futimens(fd_of(h), both) == 0;
}

void close(handle h) { ::close(fd_of(h)); }

std::uint32_t error_code() { return static_cast<std::uint32_t>(errno); }

std::string error_text(std::uint32_t code) { return std::strerror(static_cast<int>(code)); }

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void remove_name(const char* name, std::uint64_t device, std::uint64_t inode)
{
    struct stat st {};
    if (device == 0 && inode == 0)
        ::unlink(name);
    else if (::lstat(name, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == device &&
             static_cast<std::uint64_t>(st.st_ino) == inode)
        ::unlink(name);
}

bool is_directory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The owner's write bit, tested by the program so that it holds for the super-user too.
bool is_readonly(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool adopt_attributes(handle h, const std::string& like)
{
    struct stat st {};
    if (::stat(like.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        // A set file made anew: the mode that any new file gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return ::fchmod(fd_of(h), 0666 & ~mask) == 0;
    }
    mode_t mode = st.st_mode & 07777;
    // Where the owner cannot be kept, the new file must not carry setuid or setgid for its new one.
    if (::fchown(fd_of(h), st.st_uid, st.st_gid) != 0) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    return ::fchmod(fd_of(h), mode) == 0;
}

// The replacement is one atomic rename.
bool renames_over() { return true; }

bool replace(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    sync_dir(parent_of(to));
    return true;
}

namespace {

bool move_to_new_name(const std::string& from, const std::string& to)
{
#ifdef __linux__
    // One step that takes no name where anything stands.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return false;
    // A file system without links (FAT; the browser's file system in memory, which says EMLINK),
    // or a file that can take no more: the rename, where nothing stands under the name.
    if (present(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool rename_new(const std::string& from, const std::string& to)
{
    if (!move_to_new_name(from, to)) return false;
    // The names that the run looks up in any case afterwards include the new one.
    learn(from, false);
    learn(to);
    return true;
}

bool move_new(const std::string& from, const std::string& to) { return rename_new(from, to); }

bool exists(const std::string& path) { return present(path); }

void commit_dir(const std::string& path) { sync_dir(parent_of(path)); }

namespace {

// The lock file beside the set file, named as its temporary file is (doc/protocol.md). Only a
// user who may change the directory can make it, and it is writable only by those who may: a
// write lock needs it open for writing, so a user who can merely read the directory can hold no
// run back. Only the run that holds its lock removes it.
constexpr const char lock_file_name[] = "__temp__._$L";

// The path of the lock file of the lock that the run holds: the handler of the endings removes
// it (host/system.h), and so does unlock.
std::string held_lock_file;

// A write lock on the whole file, of the open file itself where the host has such locks (Linux),
// so that no other handle of the process shares it; waiting for it, or only trying.
int write_lock(int fd, bool wait)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
#if defined(F_OFD_SETLK) && !defined(__EMSCRIPTEN__)
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole);
#else
    return ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &whole);
#endif
}

bool busy(int error) { return error == EAGAIN || error == EACCES || error == EINTR; }

double seconds_now()
{
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A new lock file gets the write permission of the directory: read and write for its owner, for
// the group where the directory's group may write, for others where they may.
mode_t shared_as(const struct stat& dir)
{
    return S_IRUSR | S_IWUSR | ((dir.st_mode & S_IWGRP) ? S_IRGRP | S_IWGRP : 0) |
           ((dir.st_mode & S_IWOTH) ? S_IROTH | S_IWOTH : 0);
}

// True where a file made in the directory has another group than the directory's, which the
// group's members need: the run then gives it the directory's group itself.
bool needs_group(const struct stat& dir)
{
    return (dir.st_mode & S_IWGRP) && !(dir.st_mode & S_ISGID) && ::getegid() != dir.st_gid;
}

// Gives a new lock file the directory's group, where it needs it and the run may give it (else
// no group may open it), then its mode. False when the mode cannot be given.
bool give_mode(int fd, const struct stat& dir)
{
    mode_t mode = shared_as(dir);
    if (needs_group(dir) && ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0)
        mode &= static_cast<mode_t>(~(S_IRGRP | S_IWGRP));
    return ::fchmod(fd, mode) == 0;
}

// True where the name `path` names the file open on fd.
bool names_fd(int fd, const std::string& path)
{
    struct stat st {};
    struct stat named {};
    return ::fstat(fd, &st) == 0 && ::lstat(path.c_str(), &named) == 0 && same_inode(st, named);
}

// With the endings held: registers the lock on fd as the run's, where the name `path` still
// names the file of fd; false where it does not (its holder removed it, or another run's file
// took the name first).
bool held_under(int fd, const std::string& path)
{
    struct stat st {};
    if (!names_fd(fd, path) || ::fstat(fd, &st) != 0) return false;
    held_lock_file = path;
    ending.lock_device = static_cast<std::uint64_t>(st.st_dev);
    ending.lock_inode = static_cast<std::uint64_t>(st.st_ino);
    ending.lock_file = held_lock_file.c_str();
    return true;
}

// The lock file made where none stands, so that it takes the name as a lock held already, with
// its mode and group: a file without a name, locked, then linked to the name (Linux). Where the
// system has no such files, it is made under the name with its mode and then locked, with the
// endings held, so no ending falls between; a run that opened it and locked it first holds it.
enum class made : std::uint8_t { held, opened, taken, failed };

made make_lock_file(const std::string& path, const struct stat& dir, int& fd)
{
    int why;
#ifdef VORDANT_UNNAMED_FILES
    fd = ::open(parent_of(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        bool linked = false;
        const bool ready = give_mode(fd, dir) && write_lock(fd, false) == 0;
        if (ready) {
            hold_endings();
            const bool named = link_unnamed(fd, path);
            why = named ? EEXIST : errno;  // named, yet not its own: as if another's took the name
            linked = named && held_under(fd, path);
            release_endings();
        } else {
            why = errno;
        }
        if (linked) return made::held;
        ::close(fd);
        errno = why;
        // A name that another run's file took first; else, where the file cannot take its name
        // so (no /proc for a user's link), it is made under the name below.
        if (why == EEXIST) return made::taken;
        if (!ready) return made::failed;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return made::failed;
    }
#endif
    hold_endings();
    const mode_t mask = ::umask(0);
    const mode_t mode =
        shared_as(dir) & (needs_group(dir) ? static_cast<mode_t>(~(S_IRGRP | S_IWGRP)) : 07777);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    why = errno;
    ::umask(mask);
    made m = fd < 0 ? (why == EEXIST ? made::taken : made::failed)
             : write_lock(fd, false) == 0 && held_under(fd, path) ? made::held
                                                                  : made::opened;
    release_endings();
    if (m == made::held && needs_group(dir) && !give_mode(fd, dir)) {
        why = errno;
        unlock(fd);
        m = made::failed;
    }
    errno = why;
    return m;
}

// True where the run may change the directory: a run that may not needs no turn.
bool may_change(const std::string& dir)
{
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

lock_end lock_directory_of(const std::string& file, handle& lock, lock_events* told, const std::string& shown)
{
    const std::string dir = parent_of(file);
    const std::string path = (dir == "/" ? dir : dir + "/") + lock_file_name;
    const double since = seconds_now();
    bool said = false;
    for (;;) {
        // Never through a link; a FIFO opens without waiting, to be refused when it is looked at.
        // An existing file is opened without O_CREAT, which a sticky directory refuses for a
        // file of another user.
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            struct stat d {};
            const made m = ::stat(dir.c_str(), &d) == 0 ? make_lock_file(path, d, fd) : made::failed;
            if (m == made::held) {
                lock = fd;
                listings.clear();  // names are read again under the lock
                return lock_end::taken;
            }
            if (m == made::taken) continue;  // another run made one meanwhile: its turn first
            if (m == made::failed) fd = -1;
        }
        if (fd < 0) {
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO) return lock_end::not_own;
            const int why = errno;
            if ((why == EACCES || why == EPERM || why == EROFS) && !may_change(dir)) {
                // A run that may not change the directory needs no turn: it can replace nothing
                // there, and makes nothing there either, should the directory open to it meanwhile.
                lock = -1;
                listings.clear();
                errno = why;
                return lock_end::no_turn;
            }
            // A lock file that this run may not open, though it may change the directory (one
            // that another user made, and a live run of theirs may hold): never removed by a run
            // that does not hold it.
            errno = why;
            return lock_end::failed;
        }
        // Only a regular file of one name is the lock file, as only such a one is the temporary
        // file: anything else under the name is left as it is, and no run is let pass.
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int why = errno;
            ::close(fd);
            errno = why;
            return lock_end::failed;
        }
        if (S_ISREG(st.st_mode) && st.st_nlink == 0) {
            ::close(fd);  // removed since it was opened, by the run that held it: a new one is made
            continue;
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
            ::close(fd);
            return lock_end::not_own;
        }
        // Tried, then tried again now and then; once the run has waited a second it says so.
        // Between two tries it looks whether the name still stands for the file it waits on:
        // one that its holder has removed is never waited on, whoever may still hold it open.
        int rc;
        bool gone = false;
        while ((rc = write_lock(fd, false)) != 0 && busy(errno)) {
            if (!names_fd(fd, path)) {
                gone = true;
                break;
            }
            const double waited = seconds_now() - since;
            if (waited >= 1.0 && !said) {
                said = true;
                if (told) told->waiting(shown);
            }
            const double pause = waited >= 1.0 ? 0.05 : waited + 0.01 > 1.0 ? 1.0 - waited : 0.01;
            const struct timespec nap = {0, static_cast<long>(pause * 1e9)};
            ::nanosleep(&nap, nullptr);
        }
        if (gone) {
            ::close(fd);
            continue;
        }
        if (rc != 0) {
            const int why = errno;
            ::close(fd);
            errno = why;
            return lock_end::failed;
        }
        // The run that held it may have removed it on its way out: the lock counts only while
        // the name still stands for the file locked.
        hold_endings();
        const bool held = held_under(fd, path);
        release_endings();
        if (held) {
            lock = fd;
            listings.clear();  // names are read again under the lock: another run may have made one
            return lock_end::taken;
        }
        ::close(fd);
    }
}

namespace {

// Gives the lock up; with `remove`, its lock file first, while it is still held, where the name
// still stands for it.
void give_up(handle lock, bool remove)
{
    const int fd = fd_of(lock);
    if (fd < 0) return;
    hold_endings();
    if (remove && names_fd(fd, held_lock_file)) ::unlink(held_lock_file.c_str());
    ending.lock_file = nullptr;
    release_endings();
    ::close(fd);
}

}  // namespace

void unlock(handle lock) { give_up(lock, true); }

void close_lock(handle lock) { give_up(lock, false); }

bool hold(handle h, bool& busy_now)
{
    if (write_lock(fd_of(h), false) == 0) return true;
    busy_now = errno == EAGAIN || errno == EACCES;
    return false;
}

bool slash_is_root() { return true; }

namespace {

struct termios saved_tty;
volatile sig_atomic_t tty_raw = 0;

// SIGINT, SIGTERM and SIGHUP end the run with status 1 (host/system.h).
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Every other signal that comes from outside and ends a process unless it is caught (the
// real-time ones too): it cleans up as they do, then ends the run as it would have.
constexpr int other_endings[] = {
    SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The faults of the program itself, which end it where they happen: held off by nothing, each
// cleans up, then ends the run.
constexpr int fault_signals[] = {SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS};

// The endings that hold_endings holds off, and that no handler of them interrupts.
sigset_t endings_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ending_signals)
        sigaddset(&set, sig);
    for (int sig : other_endings)
        sigaddset(&set, sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigaddset(&set, sig);
#endif
    return set;
}

// Unless the set file has been replaced, the run ends through the core with status 1; once it
// has, with its own status.
void on_ending_signal(int)
{
    if (!ending_passes()) interrupted();
}

// Cleans up as an ending does, then ends the program as the signal ends it, core dump and all.
// Once the set file has been replaced, a signal from outside lets the run end with its own
// status; a fault ends it all the same.
void on_other_signal(int sig)
{
    bool fault = false;
    for (int f : fault_signals)
        fault = fault || f == sig;
    if (!fault && ending_passes()) return;
    clean_up();
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::raise(sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    end_now(128 + sig);  // a signal that its default left alive
}

sigset_t held_mask;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

}  // namespace

// The words of the command line are the program's bytes already.
void arguments(int&, char**&) {}

void restore_console()
{
    if (tty_raw) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_tty);
        tty_raw = 0;
    }
}

void hold_endings()
{
    const sigset_t block = endings_set();
    ::sigprocmask(SIG_BLOCK, &block, &held_mask);
}

void release_endings() { ::sigprocmask(SIG_SETMASK, &held_mask, nullptr); }

void end_now(int status) { ::_exit(status); }

void start()
{
    // Output that cannot be written (a closed pipe) never stops a run, and a file size limit is a
    // failing write, as a full disk is.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction sa {};
    sa.sa_mask = endings_set();
    sa.sa_handler = on_ending_signal;
    for (int sig : ending_signals)
        ::sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_other_signal;
    for (int sig : other_endings)
        ::sigaction(sig, &sa, nullptr);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        ::sigaction(sig, &sa, nullptr);
#endif
    // A sanitizer's build keeps the sanitizer's own handlers of the faults, which report them.
    if (!sanitized)
        for (int sig : fault_signals)
            ::sigaction(sig, &sa, nullptr);
}

namespace {

// Unbuffered, so that a run ended by a signal has shown all it printed. A failed write (a closed
// pipe) is no concern of the run's.
void write_all(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

void out(std::string_view text) { write_all(STDOUT_FILENO, text); }

void error_out(std::string_view text) { write_all(STDERR_FILENO, text); }

int read_key()
{
    unsigned char c = 0;
    ssize_t got;
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_tty) == 0) {
        struct termios raw = saved_tty;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tty_raw = 1;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        while ((got = ::read(STDIN_FILENO, &c, 1)) < 0 && errno == EINTR) {
        }
        restore_console();
    } else {
        while ((got = ::read(STDIN_FILENO, &c, 1)) < 0 && errno == EINTR) {
        }
    }
    if (got != 1) return -1;
    return c == 0x0A ? 0x0D : c;
}

void terminate(int status) { std::exit(status); }

}  // namespace host::sys
