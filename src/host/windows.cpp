// The system calls of the host layer on Windows.
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/system.h"
#include "text/ascii.h"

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

bool open_read(const std::string& path, handle& h)
{
    // Without backup semantics a directory cannot be opened, as on MS-DOS.
    const HANDLE w = CreateFileW(wpath(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w == INVALID_HANDLE_VALUE) return false;
    h = ours(w);
    return true;
}

bool open_rw_create(const std::string& path, handle& h)
{
    const HANDLE w =
        CreateFileW(wpath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w == INVALID_HANDLE_VALUE) return false;
    if (!SetEndOfFile(w)) {  // a leftover is truncated
        CloseHandle(w);
        return false;
    }
    h = ours(w);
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

void close(handle h) { CloseHandle(win(h)); }

bool remove(const std::string& path) { return DeleteFileW(wpath(path).c_str()); }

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

void clear_readonly(const std::string& path)
{
    const DWORD a = attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(wpath(path).c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

namespace {

// The file that a symbolic link names, in full; empty when `path` is no link.
std::string link_target(const std::string& path)
{
    const DWORD a = attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return {};
    // Vista and later name the file behind a handle; Windows XP has no symbolic links to follow.
    using final_name = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    const auto get_final = reinterpret_cast<final_name>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (!get_final) return {};
    const HANDLE f = CreateFileW(wpath(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> name(32768);
    const DWORD n = get_final(f, name.data(), static_cast<DWORD>(name.size()), 0 /* FILE_NAME_NORMALIZED */);
    CloseHandle(f);
    return n > 0 && n < name.size() ? narrow(std::wstring(name.data(), n)) : std::string();
}

}  // namespace

void adopt_attributes(handle, const std::string&) {}

std::string link_dir(const std::string& path)
{
    const std::string target = link_target(path);
    const std::size_t cut = target.find_last_of('\\');
    return cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
}

bool replace(const std::string& from, const std::string& to)
{
    // A set file reached through a symbolic link: the file it names is replaced, the link stays.
    const std::string linked = link_target(to);
    const std::string dst = linked.empty() ? to : linked;
    // The new file takes the old one's attributes (hidden, system, archive).
    const DWORD a = attributes(dst);
    if (a != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(wpath(from).c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    return MoveFileExW(wpath(from).c_str(), wpath(dst).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool rename_new(const std::string& from, const std::string& to)
{
    return MoveFileW(wpath(from).c_str(), wpath(to).c_str());
}

bool exists(const std::string& path) { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

void commit_dir(const std::string&) {}

// The replacement is one MoveFileEx: there is never anything to recover.
void recover(const std::string&, const std::string&) {}

namespace {

std::vector<std::pair<std::string, HANDLE>> locks;

// The directory that holds path, in full and upper case: the name of its lock.
std::string lock_name(const std::string& path)
{
    std::vector<wchar_t> full(32768);
    wchar_t* name_part = nullptr;
    const DWORD n =
        GetFullPathNameW(widen(path).c_str(), static_cast<DWORD>(full.size()), full.data(), &name_part);
    std::string dir = n ? narrow(std::wstring(
                              full.data(), name_part ? static_cast<std::size_t>(name_part - full.data()) : n))
                        : path;
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the upper-case directory
    for (char c : dir) {
        c = c == '/' ? '\\' : ascii::upper(c);
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

bool lock_dir_of(const std::string& path)
{
    const std::string name = lock_name(path);
    for (const auto& l : locks)
        if (l.first == name) return true;
    // A named mutex: the system releases it when the run ends, however it ends.
    HANDLE m = CreateMutexA(nullptr, FALSE, ("Global\\vordant-" + name).c_str());
    if (!m) m = CreateMutexA(nullptr, FALSE, ("Local\\vordant-" + name).c_str());
    if (!m) return false;
    const DWORD w = WaitForSingleObject(m, INFINITE);
    if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) {
        CloseHandle(m);
        return false;
    }
    locks.emplace_back(name, m);
    return true;
}

void release_locks()
{
    for (const auto& l : locks) {
        ReleaseMutex(l.second);
        CloseHandle(l.second);
    }
    locks.clear();
}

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

void start() {}

void out(std::string_view text)
{
    static const bool text_mode = [] {
        _setmode(_fileno(stdout), _O_TEXT);  // every "\n" goes out as CR LF
        return true;
    }();
    (void)text_mode;
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int read_key()
{
    std::fflush(stdout);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) return _getch();  // no echo, no line wait
    unsigned char c = 0;
    DWORD got = 0;
    if (!ReadFile(in, &c, 1, &got, nullptr) || got != 1) return -1;
    return c;
}

void terminate(int status)
{
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace host::sys
