// Test helpers on Windows: temporary directories, files, and child processes.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "fixture.h"

namespace fixture {

namespace {

// Does the tests' file work and process runs through the Win32 API, with UTF-8 strings turned to
// UTF-16 on the way in. run_program, run_in_console and start build their command line with
// command_line: the first talks to the child over three pipes, the second runs it through a helper
// in a pseudo console and strips the control sequences, and the third only launches it. start
// keeps the process handle in a shared list and returns its index, which finish takes back. The
// counter keeps the directory names of one process apart.
std::atomic<unsigned> counter{0};

// One argument quoted the way the C runtime splits a command line.
std::string quote(const std::string& a)
{
    // An empty argument needs its quotes, or it would vanish from the line. Backslashes alone need
    // none, as they are special only before a quote.
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string q = "\"";
    // Backslashes are held back until the next character shows whether they must be doubled.
    std::size_t slashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Before a quote the run is doubled and one more backslash escapes the quote: one
        // backslash and a quote become three backslashes and a quote. Before other characters the
        // run stays as it is.
        q.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        q += c;
    }
    // The closing quote follows, so a trailing run is doubled too, or its last backslash would
    // escape that quote.
    q.append(slashes * 2, '\\');
    return q + "\"";
}

// The tests' paths and arguments are UTF-8; Windows takes them as UTF-16.
std::wstring widen(const std::string& utf8)
{
    // The first call only counts. The length is passed without a terminator, so n is the number of
    // UTF-16 units alone, and an empty string gives 0.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

// The environment block of this process with the given settings added.
std::string environment(const std::vector<std::string>& settings)
{
    // Keyed by name, so a setting replaces an inherited variable of the same spelling instead of
    // standing beside it.
    std::map<std::string, std::string> vars;
    char* block = GetEnvironmentStringsA();
    for (const char* p = block; *p; p += std::strlen(p) + 1) {
        const std::string s = p;
        // Searched from the second character, because Windows keeps entries such as "=C:=C:\dir"
        // whose names begin with '='.
        const std::size_t eq = s.find('=', 1);
        if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    FreeEnvironmentStringsA(block);
    for (const std::string& s : settings) {
        const std::size_t eq = s.find('=');
        vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    // Each entry ends with a null and one more null ends the block. It is made of narrow
    // characters, so the callers pass no CREATE_UNICODE_ENVIRONMENT.
    std::string env;
    for (const auto& [k, v] : vars)
        env += k + "=" + v + '\0';
    return env + '\0';
}

std::string drain(HANDLE h)
{
    std::string text;
    char buf[4096];
    DWORD got = 0;
    // ReadFile fails once the last write end of the pipe is closed, which is the normal end here,
    // and also when the read is cancelled, as run_in_console may do. What was read so far is
    // returned either way.
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
        text.append(buf, got);
    return text;
}

// Entries are never removed, so an index handed out by start keeps its meaning.
std::vector<HANDLE> started;

}  // namespace

// The command line that starts `program` with these arguments (declared in windows/live_run.h).
std::string command_line(const std::string& program, const std::vector<std::string>& args)
{
    // CreateProcessW is given no separate program name and takes it from this first word, so a
    // path with spaces must be quoted.
    std::string line = quote(program);
    for (const std::string& a : args) {
        line += ' ';
        line += quote(a);
    }
    return line;
}

temp_dir::temp_dir()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        const std::filesystem::path p = base / ("vordant-test-" + std::to_string(GetCurrentProcessId()) +
                                                "-" + std::to_string(counter++));
        // False means that the name is already there, perhaps left by an earlier process with the
        // same id, and the next number is tried. Other failures throw.
        if (std::filesystem::create_directory(p)) {
            path_ = p.string();
            return;
        }
    }
}

temp_dir::~temp_dir()
{
    // In the \\?\ form, so that paths of any length below it go too.
    const std::filesystem::path root(L"\\\\?\\" +
                                     std::filesystem::absolute(path_).make_preferred().wstring());
    // Windows does not delete a read-only file, so the attributes are reset first. Errors go to ec
    // and end the loop, since a destructor must not throw.
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        SetFileAttributesW(it->path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(root, ec);
}

std::vector<std::string> list_dir(const std::string& path)
{
    // FindFirstFileW, which takes the \\?\ form of a long path where the C++ library does not.
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW((native(path).wstring() + L"\\*").c_str(), &found);
    // A directory that cannot be listed gives an empty list here, where the POSIX helper throws.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::u8string utf8 = std::filesystem::path(name).u8string();
        names.emplace_back(utf8.begin(), utf8.end());
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path)
{
    // Gives the attributes of a link itself, so a dangling link counts as existing, as with lstat.
    return GetFileAttributesW(native(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void set_mode(const std::string& path, unsigned mode)
{
    // Only the owner's write bit counts: 0644 makes the file writable, 0444 read-only.
    SetFileAttributesW(native(path).c_str(), (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY);
}

bool make_symlink(const std::string& path, const std::string& target)
{
    // Where the system makes none (Wine 8 reports success and makes nothing), nothing is there.
    std::string t = target;
    // The target is stored in the link as written, and Windows resolves it with backslashes; look
    // turns them back.
    for (char& c : t)
        if (c == '/') c = '\\';
    // A Windows link records whether it leads to a directory. A relative target is looked up from
    // the link's own directory, as the system will do; an absolute one replaces that prefix.
    const DWORD dir = std::filesystem::is_directory(native(path).parent_path() / native(t))
                          ? SYMBOLIC_LINK_FLAG_DIRECTORY
                          : 0;
    CreateSymbolicLinkW(native(path).c_str(), native(t).c_str(),
                        dir | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    return look(path).type == 'l';
}

bool make_hard_link(const std::string& path, const std::string& existing)
{
    return CreateHardLinkW(native(path).c_str(), native(existing).c_str(), nullptr);
}

bool make_fifo(const std::string&) { return false; }

bool is_root() { return false; }

bool set_owner(const std::string&, int, int) { return false; }

std::pair<std::uint16_t, std::uint16_t> dos_mtime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    FILETIME local;
    WORD d = 0, t = 0;
    // The pair is written only by the last call, so a failure of either earlier one leaves {0, 0}.
    if (GetFileAttributesExW(native(path).c_str(), GetFileExInfoStandard, &a) &&
        FileTimeToLocalFileTime(&a.ftLastWriteTime, &local))
        FileTimeToDosDateTime(&local, &d, &t);
    return {d, t};
}

void set_dos_mtime(const std::string& path, std::uint16_t date, std::uint16_t time)
{
    FILETIME local, written;
    DosDateTimeToFileTime(date, time, &local);
    // Uses the present summer time offset, not that of the date given. dos_mtime converts back by
    // the same rule, so a time that was set reads back the same.
    LocalFileTimeToFileTime(&local, &written);
    // The right to write attributes is enough for SetFileTime and is granted on a read-only file
    // too. A directory does not open without FILE_FLAG_BACKUP_SEMANTICS and keeps its time.
    const HANDLE h = CreateFileW(native(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    SetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
}

object_info look(const std::string& path)
{
    object_info o;
    const DWORD a = GetFileAttributesW(native(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return o;
    // Tested before the directory bit, because a link to a directory carries both. Any reparse
    // point is told as a link; if its target cannot be read, the target stays empty.
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
        o.type = 'l';
        std::error_code ec;
        const std::u8string t = std::filesystem::read_symlink(native(path), ec).u8string();
        o.target.assign(t.begin(), t.end());
        for (char& c : o.target)
            if (c == '\\') c = '/';
    } else {
        o.type = (a & FILE_ATTRIBUTE_DIRECTORY) ? 'd' : 'f';
    }
    return o;
}

namespace {

// Starts a process. Wine now and then fails a start while another process is ending, the more
// often the busier the machine (as with another run of the suites beside this one): a few tries.
bool create_process(std::wstring& line, BOOL inherit, DWORD flags, void* env, const wchar_t* cwd,
                    STARTUPINFOW& si, PROCESS_INFORMATION& pi)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) Sleep(100);
        // CreateProcessW may write into the command line, hence the buffer that is not const.
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, flags, env, cwd, &si, &pi))
            return true;
    }
    // Nothing is called after the last try, so the caller's GetLastError still tells why it
    // failed.
    return false;
}

}  // namespace

result run_program(const std::string& program, const std::vector<std::string>& args, const run_options& opt)
{
    // Makes both ends of each pipe inheritable; the three ends kept here are taken out again
    // below.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE in_r, in_w, out_r, out_w, err_r, err_w;
    if (!CreatePipe(&in_r, &in_w, &sa, 0) || !CreatePipe(&out_r, &out_w, &sa, 0) ||
        !CreatePipe(&err_r, &err_w, &sa, 0))
        throw std::runtime_error("CreatePipe failed");
    // If the child inherited this end, closing ours would not end its input.
    SetHandleInformation(in_w, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_r, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_r, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_r;
    si.hStdOutput = out_w;
    si.hStdError = err_w;
    PROCESS_INFORMATION pi{};
    const std::string line = command_line(program, args);
    std::wstring wline = widen(line);
    std::string env = environment(opt.env);
    // An empty path stands for no change: the call below then gets a null pointer and the child
    // runs in the current directory.
    const std::wstring cwd = native(opt.cwd).wstring();
    if (!create_process(wline, TRUE, 0, env.data(), opt.cwd.empty() ? nullptr : cwd.c_str(), si, pi))
        throw std::runtime_error("CreateProcess failed (" + std::to_string(GetLastError()) + "): " + line);
    // Our copies of the child's ends must go, or drain would wait for an end of file that never
    // comes.
    CloseHandle(in_r);
    CloseHandle(out_w);
    CloseHandle(err_w);
    DWORD put = 0;
    if (!opt.input.empty())
        WriteFile(in_w, opt.input.data(), static_cast<DWORD>(opt.input.size()), &put, nullptr);
    CloseHandle(in_w);
    result r;
    r.raw = drain(out_r);
    r.err = drain(err_r);
    CloseHandle(out_r);
    CloseHandle(err_r);
    // Waited for only after the pipes are drained, since a child blocked on a full pipe would not
    // end.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // A crash code comes out negative: 0xC0000005 becomes -1073741819.
    r.status = static_cast<int>(code);
    // Both streams are text: their line ends as "\n", as on every host.
    for (std::size_t i = 0; i < r.raw.size(); ++i)
        if (!(r.raw[i] == '\r' && i + 1 < r.raw.size() && r.raw[i + 1] == '\n')) r.out += r.raw[i];
    // As for the output, a CR goes only when an LF follows it: "a\r\nb\rc" becomes "a\nb\rc".
    std::string err;
    for (std::size_t i = 0; i < r.err.size(); ++i)
        if (!(r.err[i] == '\r' && i + 1 < r.err.size() && r.err[i + 1] == '\n')) err += r.err[i];
    r.err = err;
    return r;
}

namespace {

// What a console writes, without its control sequences (CSI, OSC and two-byte ones) and CRs.
std::string without_controls(const std::string& vt)
{
    std::string text;
    for (std::size_t i = 0; i < vt.size(); ++i) {
        if (vt[i] == '\r') continue;
        if (vt[i] != '\x1b') {
            text += vt[i];
        } else if (i + 1 < vt.size() && vt[i + 1] == '[') {
            // Stops on the final byte, which the outer loop then steps over: in "\x1b[31mA" it
            // rests on 'm' and only "A" is kept. A sequence cut off by the end of the text is
            // dropped.
            for (i += 2; i < vt.size() && !(vt[i] >= 0x40 && vt[i] <= 0x7E); ++i) {
            }
        } else if (i + 1 < vt.size() && vt[i + 1] == ']') {
            // This kind ends with BEL or with ESC and a backslash; in the second case i moves on
            // to the backslash below, so that it is not kept as text.
            for (i += 2; i < vt.size() && vt[i] != '\a' &&
                         !(vt[i] == '\x1b' && i + 1 < vt.size() && vt[i + 1] == '\\');
                 ++i) {
            }
            if (i < vt.size() && vt[i] == '\x1b') ++i;
        } else {
            ++i;
        }
    }
    return text;
}

DWORD WINAPI drain_into(void* to)
{
    // The pair lives on the stack of run_in_console, so the thread must have ended before that
    // function returns. The text arrives there only when drain returns.
    auto* job = static_cast<std::pair<HANDLE, std::string>*>(to);
    job->second = drain(job->first);
    return 0;
}

}  // namespace

console_result run_in_console(const std::string& program, const std::vector<std::string>& args,
                              const run_options& opt)
{
    // Looked up, so that the tests start where the system has none.
    using create_fn = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, void**);
    using close_fn = void(WINAPI*)(void*);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto create_console =
        reinterpret_cast<create_fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePseudoConsole")));
    const auto close_console =
        reinterpret_cast<close_fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePseudoConsole")));
    console_result r;
    // available is still false, which tells the test that there is no such console.
    if (!create_console || !close_console) return r;
    HANDLE keys_r, keys_w, screen_r, screen_w;
    if (!CreatePipe(&keys_r, &keys_w, nullptr, 0) || !CreatePipe(&screen_r, &screen_w, nullptr, 0))
        throw std::runtime_error("CreatePipe failed");
    void* console = nullptr;
    // Wide enough that no line of the program's wraps.
    if (create_console(COORD{200, 50}, keys_r, screen_w, 0, &console) != S_OK) {
        for (HANDLE h : {keys_r, keys_w, screen_r, screen_w})
            CloseHandle(h);
        return r;
    }
    r.available = true;
    // The console holds its own duplicates of these two ends. A copy of screen_w kept here would
    // stop the reader from ever seeing the end.
    CloseHandle(keys_r);
    CloseHandle(screen_w);
    // The console's output is read while the run goes on, so that it never waits on a full pipe.
    std::pair<HANDLE, std::string> screen{screen_r, {}};
    const HANDLE reader = CreateThread(nullptr, 0, drain_into, &screen, 0, nullptr);
    SIZE_T size = 0;
    // Expected to fail: it only reports the size that the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    const DWORD_PTR pseudo_console = ProcThreadAttributeValue(22, FALSE, TRUE, FALSE);
    // Ties the child to the pseudo console. The console handle itself is passed as the value, not
    // its address.
    UpdateProcThreadAttribute(list, 0, pseudo_console, console, sizeof console, nullptr, nullptr);
    STARTUPINFOEXW si{};
    // The size of the extended structure, as EXTENDED_STARTUPINFO_PRESENT requires.
    si.StartupInfo.cb = sizeof si;
    si.lpAttributeList = list;
    // The helper passes on everything after its own name unparsed, so one level of quoting is
    // enough for the program and its arguments.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::wstring wline = widen(command_line(CONSOLE_RUN_EXE, words));
    std::string env = environment(opt.env);
    const std::wstring cwd = native(opt.cwd).wstring();
    PROCESS_INFORMATION pi{};
    const bool started_run =
        CreateProcessW(nullptr, wline.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT,
                       env.data(), opt.cwd.empty() ? nullptr : cwd.c_str(), &si.StartupInfo, &pi);
    if (started_run) {
        DWORD put = 0;
        if (!opt.input.empty())
            WriteFile(keys_w, opt.input.data(), static_cast<DWORD>(opt.input.size()), &put, nullptr);
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        // The helper ends with the program's status, or with 900 or 901 when it could not start
        // it.
        r.status = static_cast<int>(code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    // Closing the console ends its output, after all that it has shown. Wine's console may start
    // the desktop's process with the console's handles, which then keeps the output open: once
    // the run has ended, what came within ten seconds is all there is, and the read is cancelled.
    close_console(console);
    CloseHandle(keys_w);
    if (WaitForSingleObject(reader, 10000) == WAIT_TIMEOUT) {
        // Makes the pending ReadFile fail, so that drain returns what it has; killing the thread
        // is left for when that does not help.
        CancelSynchronousIo(reader);
        if (WaitForSingleObject(reader, 5000) == WAIT_TIMEOUT) TerminateThread(reader, 0);
    }
    CloseHandle(reader);
    CloseHandle(screen_r);
    DeleteProcThreadAttributeList(list);
    // Thrown only now, so that the console, the thread and the handles are released on this path
    // too.
    if (!started_run) throw std::runtime_error("CreateProcess failed: " + program);
    r.shown = without_controls(screen.second);
    return r;
}

int start(const std::vector<std::string>& args, const run_options& opt)
{
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const std::string line = command_line(program(), args);
    std::wstring wline = widen(line);
    const std::wstring cwd = native(opt.cwd).wstring();
    // The child gets this process's own environment and inherits no handles; of the options only
    // cwd is used.
    if (!create_process(wline, FALSE, CREATE_NO_WINDOW, nullptr, opt.cwd.empty() ? nullptr : cwd.c_str(), si,
                        pi))
        throw std::runtime_error("CreateProcess failed (" + std::to_string(GetLastError()) + "): " + line);
    CloseHandle(pi.hThread);
    started.push_back(pi.hProcess);
    // An index and not a process id; the first run gets 0.
    return static_cast<int>(started.size() - 1);
}

int finish(int pid)
{
    // The handle is closed below while its entry stays, so each index may be finished only once.
    const HANDLE h = started[static_cast<std::size_t>(pid)];
    WaitForSingleObject(h, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    CloseHandle(h);
    return static_cast<int>(code);
}

std::string no_such_file()
{
    // In UTF-8, as the program gives every system text.
    wchar_t text[256] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                   0, text, 256, nullptr);
    const std::u8string utf8 = std::filesystem::path(text).u8string();
    std::string t(utf8.begin(), utf8.end());
    // System messages end with a full stop and a line break, which have no place inside a failure
    // line.
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == '.' || t.back() == ' '))
        t.pop_back();
    return t;
}

}  // namespace fixture
