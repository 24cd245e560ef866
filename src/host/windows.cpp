// The system calls of the host layer on Windows.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "host/console_text.h"
#include "host/seam.h"
#include "host/system.h"

namespace host::sys {
namespace {

HANDLE win(handle h) { return reinterpret_cast<HANDLE>(h); }
handle ours(HANDLE h) { return reinterpret_cast<handle>(h); }

std::wstring widen(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string narrow(const std::wstring& w)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// A path of the program (UTF-8) as the wide file API takes it: past 200 characters, in full and in
// the \\?\ form, which has no length limit (MAX_PATH would refuse such a set file, or its
// temporary file, whose name is longer).
std::wstring wpath(const std::string& path)
{
    std::wstring w = widen(path);
    if (w.size() < 200 || w.rfind(L"\\\\?\\", 0) == 0) return w;
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(w.c_str(), n, full.data(), nullptr));
    const bool unc = full.rfind(L"\\\\", 0) == 0;
    std::wstring prefixed = unc ? L"\\\\?\\UNC\\" : L"\\\\?\\";
    prefixed.append(full, unc ? 2 : 0, std::wstring::npos);
    return prefixed;
}

DWORD attributes(const std::string& path) { return GetFileAttributesW(wpath(path).c_str()); }

OVERLAPPED at(std::int64_t pos)
{
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(pos & 0xFFFFFFFF);
    o.OffsetHigh = static_cast<DWORD>(pos >> 32);
    return o;
}

// One transfer is kept below 1 GiB, the most that every Windows takes at once.
DWORD chunk(std::size_t n) { return static_cast<DWORD>(n > 0x40000000 ? 0x40000000 : n); }

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

bool open_read(const std::string& path, handle& h, bool& not_regular)
{
    // Without backup semantics a directory cannot be opened, as on MS-DOS.
    const HANDLE w = CreateFileW(wpath(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w == INVALID_HANDLE_VALUE) return false;
    // A device (COM1, AUX, NUL, CON) or a pipe is no file: refused at once, before a read waits on it.
    if (GetFileType(w) != FILE_TYPE_DISK) {
        CloseHandle(w);
        not_regular = true;
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    h = ours(w);
    return true;
}

namespace {

void fill(file_identity& id, const BY_HANDLE_FILE_INFORMATION& info)
{
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    id.modified =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    id.present = true;
}

}  // namespace

bool identity_of(handle h, file_identity& id)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(win(h), &info)) return false;
    fill(id, info);
    return true;
}

bool identity_at(const std::string& path, file_identity& id)
{
    id = {};
    const HANDLE f = CreateFileW(wpath(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(f, &info);
    const DWORD why = GetLastError();
    CloseHandle(f);
    if (!ok) {
        SetLastError(why);
        return false;
    }
    fill(id, info);
    return true;
}

bool names_file(const std::string& path, const file_identity& id)
{
    const HANDLE f = CreateFileW(wpath(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok =
        GetFileInformationByHandle(f, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    CloseHandle(f);
    file_identity now;
    if (ok) fill(now, info);
    return ok && now.device == id.device && now.inode == id.inode;
}

// The temporary file's handle shares no writing: opening it held it.
bool hold(handle, bool&) { return true; }

bool is_foreign_file(const std::string&) { return false; }

bool open_as_is(const std::string& path, handle& h)
{
    // The object under the name itself, not what a reparse point names. What is there is opened
    // as it is; only where nothing is there is a file made, so that a link the system follows
    // unseen (a dangling one under Wine) never makes a file elsewhere. Without backup semantics a
    // directory cannot be opened.
    const std::wstring w = wpath(path);
    auto open = [&](DWORD how) {
        return CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, how, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    HANDLE opened = open(OPEN_EXISTING);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) opened = open(CREATE_NEW);
    if (opened == INVALID_HANDLE_VALUE) return false;
    h = ours(opened);
    return true;
}

std::int64_t read_at(handle h, void* buf, std::size_t n, std::int64_t pos)
{
    OVERLAPPED o = at(pos);
    DWORD got = 0;
    if (!ReadFile(win(h), buf, chunk(n), &got, &o)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

std::int64_t write_at(handle h, const void* buf, std::size_t n, std::int64_t pos)
{
    OVERLAPPED o = at(pos);
    DWORD put = 0;
    if (!WriteFile(win(h), buf, chunk(n), &put, &o)) return -1;
    return put;
}

std::int64_t size(handle h)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(win(h), &size) ? size.QuadPart : -1;
}

bool sync(handle h) { return FlushFileBuffers(win(h)); }

bool create_new(const std::string& path, handle& h)
{
    // CREATE_NEW takes no name that stands; a reparse point under the name stands there too.
    const HANDLE w = CreateFileW(wpath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w == INVALID_HANDLE_VALUE) return false;
    h = ours(w);
    return true;
}

bool dos_time(handle h, std::uint16_t& date, std::uint16_t& time)
{
    FILETIME written, local;
    WORD d = 0, t = 0;
    if (!GetFileTime(win(h), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local))
        return false;
    if (!FileTimeToDosDateTime(&local, &d, &t)) {
        // Outside the form: before 1980 its first moment, after 2107 its last.
        SYSTEMTIME st;
        if (!FileTimeToSystemTime(&local, &st)) return false;
        const bool early = st.wYear < 1980;
        d = early ? 0x0021 : 0xFF9F;
        t = early ? 0 : 0xBF7D;
    }
    date = d;
    time = t;
    return true;
}

bool set_dos_time(handle h, std::uint16_t date, std::uint16_t time)
{
    FILETIME local, written;
    return DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &written) &&
           SetFileTime(win(h), nullptr, nullptr, &written);
}

void close(handle h) { CloseHandle(win(h)); }

std::uint32_t error_code() { return GetLastError(); }

std::string error_text(std::uint32_t code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring words = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    // The system's text ends in a full stop and a line end, which the line of the report has.
    while (!words.empty() &&
           (words.back() == L'\r' || words.back() == L'\n' || words.back() == L'.' || words.back() == L' '))
        words.pop_back();
    if (words.empty()) return "Windows error " + std::to_string(code);
    return narrow(words);
}

bool same_file(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    const auto info = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& i) {
        const HANDLE f = CreateFileW(wpath(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(f, &i);
        CloseHandle(f);
        return ok != 0;
    };
    return info(a, ia) && info(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool remove(const std::string& path) { return DeleteFileW(wpath(path).c_str()); }

void remove_name(const char* name, std::uint64_t, std::uint64_t) { DeleteFileW(wpath(name).c_str()); }

bool is_directory(const std::string& path)
{
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_readonly(const std::string& path)
{
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

namespace {

// The full name of the file behind a handle (Vista and later), in the \\?\ form; false where the
// system cannot tell it (Windows XP, which has no symbolic links either).
bool final_name(HANDLE f, std::wstring& name)
{
    using get_final_fn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    static const auto get_final = reinterpret_cast<get_final_fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (!get_final) return false;
    std::vector<wchar_t> buf(32768);
    const DWORD n = get_final(f, buf.data(), static_cast<DWORD>(buf.size()), 0 /* FILE_NAME_NORMALIZED */);
    if (n == 0 || n >= buf.size()) return false;
    name.assign(buf.data(), n);
    return true;
}

// The full name of the file or directory `path` names, following links.
bool final_name_of(const std::string& path, std::wstring& name)
{
    const HANDLE f = CreateFileW(wpath(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const bool ok = final_name(f, name);
    CloseHandle(f);
    return ok;
}

bool same_ignoring_case(std::wstring a, std::wstring b)
{
    if (a.size() != b.size()) return false;
    CharUpperBuffW(a.data(), static_cast<DWORD>(a.size()));
    CharUpperBuffW(b.data(), static_cast<DWORD>(b.size()));
    return a == b;
}

// True when the file behind h is `path` itself, in its own directory: a link that the system
// does not show as a reparse point (a file system's own links, under Wine the host's) names
// another file there.
bool is_under_its_own_name(HANDLE h, const std::string& path)
{
    std::wstring file;
    if (!final_name(h, file)) return true;  // nothing to tell by: the reparse point test stands alone
    const std::size_t cut = path.find_last_of("\\/:");
    const std::string dir = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    std::wstring in;
    if (!final_name_of(dir, in)) return false;
    if (in.empty() || in.back() != L'\\') in += L'\\';
    return same_ignoring_case(file, in + widen(path.substr(cut == std::string::npos ? 0 : cut + 1)));
}

}  // namespace

// The file that a symbolic link names, in full; empty when `path` is no link. A link that the
// system does not show as a reparse point counts too: the file it reaches has another name.
std::string link_target(const std::string& path)
{
    const HANDLE f = CreateFileW(wpath(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    const DWORD a = attributes(path);
    const bool linked = (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) ||
                        !is_under_its_own_name(f, path);
    std::wstring name;
    const bool named = linked && final_name(f, name);
    CloseHandle(f);
    return named ? narrow(name) : std::string();
}

object_seen look_at(handle h, const std::string& name)
{
    object_seen seen;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(win(h), &info)) return seen;
    seen.regular =
        GetFileType(win(h)) == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    seen.names = info.nNumberOfLinks;
    seen.link =
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !is_under_its_own_name(win(h), name);
    return seen;
}

bool take_over(handle h)
{
    LARGE_INTEGER zero{};
    return SetFilePointerEx(win(h), zero, nullptr, FILE_BEGIN) && SetEndOfFile(win(h));
}

bool adopt_attributes(handle, const std::string&) { return true; }

std::string locate(const std::string& path) { return path; }  // Windows finds names in any case itself

namespace {

// Claims a name that nothing may stand under, where a volume has no links: CREATE_NEW sees a name
// that the system does not show (a dangling link under Wine), which the attributes and MoveFile
// take as free.
bool claim(const std::string& path)
{
    const HANDLE w = CreateFileW(wpath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w == INVALID_HANDLE_VALUE) return false;
    seam::trace(seam::op::create, reinterpret_cast<std::intptr_t>(w), 0, path.c_str(), path.size());
    seam::trace(seam::op::close, reinterpret_cast<std::intptr_t>(w), 0, nullptr, 0);
    CloseHandle(w);
    return true;
}

void trace_paths(seam::op what, const std::string& from, const std::string& to)
{
    if constexpr (seam::counts_calls) {
        const std::string both = from + '\0' + to;
        seam::trace(what, -1, 0, both.data(), both.size());
    }
}

// Removes a name, for the crash checker's trace too.
void remove_traced(const std::string& path)
{
    seam::trace(seam::op::unlink, -1, 0, path.c_str(), path.size());
    DeleteFileW(wpath(path).c_str());
}

}  // namespace

bool rename_new(const std::string& from, const std::string& to)
{
    // A second name for the complete file, which takes no name where anything stands (a link that
    // the system does not show included), then the first name removed: at no moment does an
    // empty or partial file stand under `to`. The names are then flushed to the disk.
    if (CreateHardLinkW(wpath(to).c_str(), wpath(from).c_str(), nullptr)) {
        trace_paths(seam::op::link, from, to);
        remove_traced(from);
        const HANDLE w = CreateFileW(wpath(to).c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (w != INVALID_HANDLE_VALUE) {
            seam::trace(seam::op::open, reinterpret_cast<std::intptr_t>(w), 0, to.c_str(), to.size());
            if (FlushFileBuffers(w))
                seam::trace(seam::op::sync, reinterpret_cast<std::intptr_t>(w), 0, nullptr, 0);
            seam::trace(seam::op::close, reinterpret_cast<std::intptr_t>(w), 0, nullptr, 0);
            CloseHandle(w);
        }
        return true;
    }
    const DWORD refused = GetLastError();
    if (refused != ERROR_INVALID_FUNCTION && refused != ERROR_NOT_SUPPORTED) return false;
    // A volume without links (FAT): the name claimed first, then the file put in the place of
    // the empty one the claim made, on the disk when it returns.
    if (!claim(to)) return false;
    trace_paths(seam::op::replace, from, to);
    if (MoveFileExW(wpath(from).c_str(), wpath(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        seam::trace(seam::op::through, -1, 0, nullptr, 0);
        return true;
    }
    const DWORD why = GetLastError();
    remove_traced(to);
    SetLastError(why);
    return false;
}

bool replace(const std::string& from, const std::string& dst)
{
    // A set file made anew takes its name as a driver file does: never where anything stands (a
    // link that the system does not show included), and never with an empty file under it first.
    const DWORD a = attributes(dst);
    if (a == INVALID_FILE_ATTRIBUTES) return rename_new(from, dst);
    // The new file takes the old one's attributes (hidden, system, archive).
    SetFileAttributesW(wpath(from).c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    trace_paths(seam::op::replace, from, dst);
    // A set file that another process holds open (a check reading it, an indexer, a virus
    // scanner) cannot be replaced for that moment: the replacement is tried again for a second.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(wpath(from).c_str(), wpath(dst).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            seam::trace(seam::op::through, -1, 0, nullptr, 0);
            return true;
        }
        const DWORD why = GetLastError();
        if (attempt == 50 || (why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION)) return false;
        Sleep(20);
    }
}

// What the system shows. A link that Wine does not show is no free name all the same: the name
// is taken by a link onto it (rename_new, and replace for a set file made anew), which refuses
// it; a probe that made a file there would leave an empty one if the power failed before it went.
bool exists(const std::string& path) { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

void commit_dir(const std::string&) {}

// The replacement is one MoveFileEx.
bool renames_over() { return true; }

namespace {

// The directory that holds `file`, in full, in upper case, without the \\?\ form: the name of its
// lock, the same however the path to it was written.
std::string lock_name(const std::string& file)
{
    std::vector<wchar_t> full(32768);
    wchar_t* name_part = nullptr;
    const DWORD n =
        GetFullPathNameW(widen(file).c_str(), static_cast<DWORD>(full.size()), full.data(), &name_part);
    std::wstring dir =
        n ? std::wstring(full.data(), name_part ? static_cast<std::size_t>(name_part - full.data()) : n)
          : widen(file);
    if (dir.rfind(L"\\\\?\\UNC\\", 0) == 0)
        dir = L"\\\\" + dir.substr(8);
    else if (dir.rfind(L"\\\\?\\", 0) == 0)
        dir = dir.substr(4);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the upper-case directory
    for (char c : narrow(dir)) {
        c = c == '/' ? '\\' : ascii::upper(c);
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

lock_end lock_directory_of(const std::string& file, handle& lock, lock_notice told, const std::string& shown)
{
    const std::string name = lock_name(file);
    // A named mutex: the system releases it when the run ends, however it ends.
    HANDLE m = CreateMutexA(nullptr, FALSE, ("Global\\vordant-" + name).c_str());
    if (!m) m = CreateMutexA(nullptr, FALSE, ("Local\\vordant-" + name).c_str());
    if (!m) return lock_end::failed;
    // A run that waits says so once it has waited a second, and waits on.
    DWORD w = WaitForSingleObject(m, 1000);
    if (w == WAIT_TIMEOUT) {
        if (told) told(shown);
        w = WaitForSingleObject(m, INFINITE);
    }
    if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) {
        CloseHandle(m);
        return lock_end::failed;
    }
    lock = ours(m);
    return lock_end::taken;
}

void unlock(handle lock)
{
    ReleaseMutex(win(lock));
    CloseHandle(win(lock));
}

void close_lock(handle lock) { unlock(lock); }

bool slash_is_root() { return false; }

}  // namespace host::sys

// The C runtime's own reading of the wide command line.
extern "C" {
struct vordant_startupinfo {
    int newmode;
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob, vordant_startupinfo* info);
}

namespace host::sys {

void arguments(int& argc, char**& argv)
{
    // The command line as UTF-16, in the program's bytes (UTF-8): names in any script reach it whole.
    int wargc = 0;
    wchar_t** wargv = nullptr;
    wchar_t** wenv = nullptr;
    vordant_startupinfo info{0};
    if (__wgetmainargs(&wargc, &wargv, &wenv, 0, &info) != 0 || !wargv) return;
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    words.clear();
    for (int i = 0; i < wargc; ++i)
        words.push_back(narrow(wargv[i]));
    pointers.clear();
    for (std::string& w : words)
        pointers.push_back(w.data());
    pointers.push_back(nullptr);
    argc = wargc;
    argv = pointers.data();
}

namespace {

// The console's input mode before the key wait changed it, while it is changed.
DWORD saved_input_mode = 0;
volatile LONG input_mode_changed = 0;

// The endings are console events, delivered on a thread of their own: the section keeps the
// handler out while the core changes what it sees, and keeps the run from ending as the handler
// ends it.
struct section {
    CRITICAL_SECTION cs;
    section() { InitializeCriticalSection(&cs); }
} endings;

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    // Once the set file is replaced, the run ends with its own status.
    if (ending_passes()) return TRUE;
    interrupted();
}

// A console is given the text as UTF-16, so that names and the system's texts show in any script
// whatever its code page. False, before anything is written, when the handle takes no console
// text (no console: NUL, a serial port).
bool write_console(HANDLE to, std::string_view text)
{
    const std::wstring units = console_text(text);
    for (std::size_t done = 0; done < units.size();) {
        // Consoles before Windows 8 take no more than about 64 KB in one call.
        const std::size_t end = console_piece_end(units, done, 8192);
        DWORD put = 0;
        if (!WriteConsoleW(to, units.data() + done, static_cast<DWORD>(end - done), &put, nullptr) ||
            put == 0)
            return done > 0;
        done += put;
    }
    return true;
}

// Text mode, unbuffered: every "\n" goes out as CR LF, and a run that an ending stops has shown
// all that it printed. A file or a pipe gets the bytes (UTF-8); only a character device can be a
// console, and WriteConsoleW itself tells, since a console handle opened for writing alone (as
// cmd.exe opens "> CON") has no mode to ask for. A failed write is no concern of the run's.
void write_text(DWORD which, std::string_view text)
{
    const HANDLE to = GetStdHandle(which);
    if (GetFileType(to) == FILE_TYPE_CHAR && write_console(to, text)) return;
    char buf[512];
    std::size_t n = 0;
    auto flush = [&] {
        DWORD put = 0;
        for (std::size_t done = 0; done < n; done += put)
            if (!WriteFile(to, buf + done, static_cast<DWORD>(n - done), &put, nullptr) || put == 0) break;
        n = 0;
    };
    for (const char c : text) {
        if (n + 2 > sizeof buf) flush();
        if (c == '\n') buf[n++] = '\r';
        buf[n++] = c;
    }
    flush();
}

}  // namespace

std::wstring console_text(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size() + text.size() / 32 + 1);
    for (const char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    return widen(lines);
}

std::size_t console_piece_end(std::wstring_view text, std::size_t from, std::size_t most)
{
    std::size_t end = from + std::min(most, text.size() - from);
    const wchar_t last = text[end - 1];
    if (end < text.size() && last >= 0xD800 && last <= 0xDBFF) --end;  // its low half goes with it
    return end;
}

void hold_endings() { EnterCriticalSection(&endings.cs); }

void release_endings() { LeaveCriticalSection(&endings.cs); }

void restore_console()
{
    if (InterlockedExchange(&input_mode_changed, 0))
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_input_mode);
}

void end_now(int status) { ExitProcess(static_cast<UINT>(status)); }

void start() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void out(std::string_view text) { write_text(STD_OUTPUT_HANDLE, text); }

void error_out(std::string_view text) { write_text(STD_ERROR_HANDLE, text); }

int read_key()
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    unsigned char c = 0;
    DWORD got = 0;
    if (in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) {
        // One key, no echo, no wait for a line; Ctrl-C stays an ending, not a key.
        saved_input_mode = mode;
        InterlockedExchange(&input_mode_changed, 1);
        SetConsoleMode(
            in, (mode | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
        const BOOL ok = ReadConsoleA(in, &c, 1, &got, nullptr);
        restore_console();
        return ok && got == 1 ? c : -1;
    }
    if (!ReadFile(in, &c, 1, &got, nullptr) || got != 1) return -1;
    return c;
}

void terminate(int status)
{
    // An ending that is under way ends the run with its own status.
    hold_endings();
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace host::sys
