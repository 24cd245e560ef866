// Test helpers on POSIX: temporary directories, files, and child processes.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "fixture.h"
#include "fixture_dos.h"

namespace fixture {

namespace {

// Makes the tests' directories and files and runs programs as child processes by fork and exec.
// run_program gets its child and three pipes from spawn, whose child side applies the options
// through become before exec_program replaces it; start and finish split a run into a launch and a
// wait. In the DOS build run_program hands DOS programs to run_dos, which chooses its drives from
// the set below. temp_dir's constructor fills that set and its destructor empties it, without a
// lock.
std::set<std::string> live;  // the directories of the temp_dir objects alive now

}  // namespace

// A copy, so a caller can make another temp_dir while it walks the result, as run_dos does with
// its scratch directory.
std::vector<std::string> live_temp_dirs() { return {live.begin(), live.end()}; }

temp_dir::temp_dir()
{
    // mkdtemp writes the name it chose over the six X's, so the string must be writable and holds
    // the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vordant-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    live.insert(path_);
}

temp_dir::~temp_dir()
{
    live.erase(path_);
    // Rights are added to a directory when it is visited, before the iterator steps into it, so
    // one made with mode 0 can still be emptied. What lands in ec is ignored.
    std::error_code ec;
    // Read-only files and directories made by a test must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> list_dir(const std::string& path)
{
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(native(path))) {
        const std::u8string name = e.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path)
{
    // lstat does not follow a link, so a link whose target is missing still counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void set_mode(const std::string& path, unsigned mode) { ::chmod(path.c_str(), mode); }

// The DOS program sees the host's links through DOSBox, which no MS-DOS has: none are made for it.
bool make_symlink(const std::string& path, const std::string& target)
{
    // The system call takes the target first, the reverse of this function's order. The target is
    // not checked, so dangling links can be made.
    return !on_dos && ::symlink(target.c_str(), path.c_str()) == 0;
}

bool make_hard_link(const std::string& path, const std::string& existing)
{
    return !on_dos && ::link(existing.c_str(), path.c_str()) == 0;
}

bool make_fifo(const std::string& path) { return !on_dos && ::mkfifo(path.c_str(), 0644) == 0; }

bool is_root() { return ::geteuid() == 0; }

bool set_owner(const std::string& path, int uid, int gid)
{
    // lchown changes a link itself and not its target; an id of -1 leaves that id as it is.
    return !on_dos && ::geteuid() == 0 &&
           ::lchown(path.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)) == 0;
}

std::pair<std::uint16_t, std::uint16_t> dos_mtime(const std::string& path)
{
    struct stat st {};
    struct tm t {};
    // Follows a link, unlike look. The pair {0, 0} marks a failure; a real date has a month and
    // day of at least 1.
    if (::stat(path.c_str(), &st) != 0 || !::localtime_r(&st.st_mtime, &t)) return {0, 0};
    // Year since 1980 from bit 9, month from bit 5, day below: 15 March 2024 gives 44 << 9 | 3 <<
    // 5 | 15 = 22639. Seconds are halved, so 13:45:31 is stored as 13:45:30, 28079.
    return {static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday),
            static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2))};
}

void set_dos_mtime(const std::string& path, std::uint16_t date, std::uint16_t time)
{
    struct tm t {};
    // Undoes the packing of dos_mtime: 22639 >> 9 is 44, and tm_year counts from 1900, so 124
    // means 2024.
    t.tm_year = (date >> 9) + 80;
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    // Lets mktime find out whether summer time held on that date; a fixed 0 would shift summer
    // times by an hour against localtime_r.
    t.tm_isdst = -1;
    const time_t when = ::mktime(&t);
    const struct timespec both[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), both, 0);
}

object_info look(const std::string& path)
{
    object_info o;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return o;
    o.mode = st.st_mode & 07777u;
    // Both ids are filled in when either differs from the test's own, else both stay -1.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
        o.uid = static_cast<int>(st.st_uid);
        o.gid = static_cast<int>(st.st_gid);
    }
    if (S_ISREG(st.st_mode)) {
        o.type = 'f';
    } else if (S_ISDIR(st.st_mode)) {
        o.type = 'd';
    } else if (S_ISFIFO(st.st_mode)) {
        o.type = 'p';
    } else if (S_ISLNK(st.st_mode)) {
        // Drops the mode and owner gathered above, so a link is told by its type and target alone.
        o = object_info{};
        o.type = 'l';
        std::error_code ec;
        o.target = std::filesystem::read_symlink(path, ec).string();
    } else {
        o.type = '?';
    }
    return o;
}

namespace {

std::string drain(int fd)
{
    std::string text;
    char buf[4096];
    ssize_t got;
    // Ends at end of file or on an error. End of file comes only when every copy of the write end
    // is closed, which is why spawn closes the parent's copies.
    while ((got = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(got));
    return text;
}

}  // namespace

void become(const run_options& opt)
{
    // _exit leaves the stdio buffers and exit handlers copied from the test process alone. A
    // relative program path is resolved after this change of directory.
    if (!opt.cwd.empty() && ::chdir(opt.cwd.c_str()) != 0) ::_exit(127);
    for (const std::string& setting : opt.env) {
        // Split at the first '=', so a value may hold more of them; each setting needs at least
        // one.
        const std::size_t eq = setting.find('=');
        ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    // The groups go before the user: after setuid the process would no longer have the right to
    // change them.
    if (opt.gid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(opt.gid)) != 0))
        ::_exit(126);
    if (opt.uid >= 0 && ::setuid(static_cast<uid_t>(opt.uid)) != 0) ::_exit(126);
    if (opt.file_size_limit >= 0) {
        // SIGXFSZ at its default, which kills: the program itself must make it a failing write.
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit lim{static_cast<rlim_t>(opt.file_size_limit), static_cast<rlim_t>(opt.file_size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    for (int fd = 3; fd < 3 + opt.left_open; ++fd) {
        // open takes the lowest free number. If that is not fd, the descriptor is moved there and
        // the extra one closed, so exactly fd ends up open.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null != fd && (null < 0 || ::dup2(null, fd) != fd || ::close(null) != 0)) ::_exit(126);
    }
    // Comes after the loop above, whose open calls the lower limit could refuse.
    if (opt.open_files_limit >= 0) {
        const rlimit lim{static_cast<rlim_t>(opt.open_files_limit),
                         static_cast<rlim_t>(opt.open_files_limit)};
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
}

started spawn(const std::string& program, const std::vector<std::string>& args, const run_options& opt)
{
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
    if (opt.output_closed) {  // the reader is gone before the program writes a byte
        ::close(out[0]);
        // The child's close of -1 below merely fails, and the caller sees that there is no output
        // to read.
        out[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // A copy of in[1] left in the child would keep its own standard input from ever ending.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        become(opt);
        exec_program(program, args);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    return {pid, in[1], out[0], err[0]};
}

void exec_program(const std::string& program, const std::vector<std::string>& args)
{
    // The pointers refer to the caller's strings, which stay alive until execv replaces the
    // process. No PATH search is made.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell would start it, whatever this process ignores
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

result run_program(const std::string& program, const std::vector<std::string>& args, const run_options& opt)
{
#ifdef VORDANT_ON_DOS
    if (program == VORDANT_EXE || program.ends_with(".EXE") || program.ends_with(".BAT"))
        return run_dos(program, args, opt);
#endif
    const started child = spawn(program, args, opt);
    // The input is small enough for the pipe; closing it gives the program end of input.
    ::signal(SIGPIPE, SIG_IGN);
    if (!opt.input.empty()) {
        // A program may end without reading its input; the failed write is then no error of the
        // test.
        const ssize_t put = ::write(child.in, opt.input.data(), opt.input.size());
        (void)put;
    }
    ::close(child.in);
    result r;
    if (!opt.output_closed) r.out = drain(child.out);
    r.raw = r.out;
    r.err = drain(child.err);
    if (!opt.output_closed) ::close(child.out);
    ::close(child.err);
    // Reaped only after both pipes are drained, since a child blocked on a full pipe would never
    // end.
    int st = 0;
    ::waitpid(child.pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

int start(const std::vector<std::string>& args, const run_options& opt)
{
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Of the options only cwd is applied here. Reads from standard input meet end of file at
        // once.
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        if (!opt.cwd.empty() && ::chdir(opt.cwd.c_str()) != 0) ::_exit(127);
        exec_program(program(), args);
    }
    return pid;
}

int finish(int pid)
{
    // Reaps the child, so it is called once for each pid that start gave.
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string no_such_file() { return on_dos ? "file not found" : std::strerror(ENOENT); }

}  // namespace fixture
