// Test helpers: a temporary directory, files in it, and runs of the built program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

using bytes = std::vector<std::uint8_t>;

// A fresh directory below the system's temporary directory, removed with its contents.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The file system's form of a path that the tests hold as UTF-8.
std::filesystem::path native(const std::string& utf8);

void write_file(const std::string& path, const bytes& data);
void write_file(const std::string& path, const std::string& text);
bytes read_file(const std::string& path);
// The lines of a text file, without their "\n".
std::vector<std::string> read_lines(const std::string& path);
bool exists(const std::string& path);
void make_dir(const std::string& path);
void set_mode(const std::string& path, unsigned mode);
// Names in a directory, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);

// Objects of the file system for the tests of unusual and hostile files. Each make_ gives false
// where the host cannot make such an object, and cannot_make says why, for the test's skip.
bool make_symlink(const std::string& path, const std::string& target);  // target as written in the link
bool make_hard_link(const std::string& path, const std::string& existing);
bool make_fifo(const std::string& path);
// True when the tests run as the super-user (POSIX).
bool is_root();
// The owner and group of a file, as root (POSIX).
bool set_owner(const std::string& path, int uid, int gid);
std::string cannot_make(char type);  // 'l' link, 'h' hard link, 'p' FIFO, 'o' owner

// A file's modification time in the MS-DOS packed form (local time), and setting it so.
std::pair<std::uint16_t, std::uint16_t> dos_mtime(const std::string& path);
void set_dos_mtime(const std::string& path, std::uint16_t date, std::uint16_t time);

// What stands at a path, without following a link.
struct object_info {
    char type = 0;       // 'f' file, 'd' directory, 'l' symbolic link, 'p' FIFO, '?' other; 0 nothing
    std::string target;  // a link's target, as written in it
    unsigned mode = 0;   // permission bits (POSIX; 0 elsewhere)
    int uid = -1;        // owner and group where they are not the test's own (POSIX)
    int gid = -1;
};
object_info look(const std::string& path);

struct result {
    int status = -1;  // exit status, or -1 when killed by a signal
    std::string out;  // standard output, its line ends as "\n" on every host
    std::string err;  // standard error, its line ends as "\n" on every host
    std::string raw;  // standard output byte for byte (CR LF line ends on Windows)
};

// The host that the tested program runs on: MS-DOS (in DOSBox), Windows, or POSIX.
#if defined(VORDANT_ON_DOS)
constexpr bool on_dos = true;
#else
constexpr bool on_dos = false;
#endif
#ifdef _WIN32
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

// The system's words for a file that is not there, as the program's failure lines give them
// (on Windows its own text, which Wine words otherwise than Windows does).
std::string no_such_file();

// Whether a run can be given a file size limit (a full disk) on this host.
constexpr bool can_limit_file_size = !on_windows && !on_dos;
// Whether the tests can make a file read-only for the program: DOSBox keeps no read-only
// attribute on a mounted directory, and the super-user writes any file there.
constexpr bool can_make_read_only = !on_dos;

struct run_options {
    std::string cwd;                    // directory to run in; empty: the current one
    std::string input;                  // standard input; closed after it
    std::int64_t file_size_limit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ at its default, when >= 0
    int open_files_limit = -1;          // RLIMIT_NOFILE when >= 0 (POSIX)
    int left_open = 0;                  // descriptors 3 and up that the run inherits open (POSIX)
    std::vector<std::string> env;       // NAME=VALUE settings added to the environment
    bool output_closed = false;         // standard output a pipe whose reader has gone (POSIX)
    int uid = -1;                       // run as this user and group when >= 0 (POSIX, as root)
    int dos_free_kb = -1;               // MS-DOS: the conventional memory left free for the run, when >= 0
    int gid = -1;
};

inline run_options in(const std::string& cwd, const std::string& input = "")
{
    run_options o;
    o.cwd = cwd;
    o.input = input;
    return o;
}

// Runs the built program with these arguments.
result run(const std::vector<std::string>& args, const run_options& opt = {});
// The test build of the program with the fault seam, for the host under test (or the one that
// VORDANT_TEST_FAULTS_PROGRAM names).
std::string faults_program();
// The status of a run that the seam's VORDANT_KILL_AT stopped: -1 (killed by SIGKILL) on POSIX,
// TerminateProcess's 137 on Windows, 99 on MS-DOS.
constexpr int killed_status = on_dos ? 99 : on_windows ? 137 : -1;
// Runs any program (path and arguments).
result run_program(const std::string& program, const std::vector<std::string>& args,
                   const run_options& opt = {});

#ifdef _WIN32
// A run in a console of its own (a pseudo console), its standard handles the console's own, as a
// console window gives them to a program started in it; opt.input is typed at the console.
struct console_result {
    bool available = false;  // false where the system has no pseudo console (before Windows 10)
    int status = -1;
    std::string shown;  // the console's text as it gives it back, UTF-8, without control
                        // sequences and CRs
};
console_result run_in_console(const std::string& program, const std::vector<std::string>& args,
                              const run_options& opt = {});
#endif

// Starts the built program without waiting for it (its output is discarded); finish waits
// and gives the exit status, or -1 when it was killed by a signal.
int start(const std::vector<std::string>& args, const run_options& opt = {});
int finish(int pid);

#ifndef _WIN32
// In a child process: takes the directory, the environment, the user and the file size limit
// of the options (status 127 or 126 when it cannot).
void become(const run_options& opt);
// A child process that becomes the program, its standard input, output and error pipes of ours.
struct started {
    int pid;
    int in, out, err;  // our ends (out -1 where the options close the output)
};
started spawn(const std::string& program, const std::vector<std::string>& args, const run_options& opt);
// In a child process: becomes the program with these arguments (status 127 when it cannot).
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args);
#endif

// The path of the built program.
std::string program();

}  // namespace fixture
