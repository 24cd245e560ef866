// The system calls of the host layer on Windows.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/console_text.h"
#include "host/seam.h"
#include "host/system.h"
#include "host/windows_text.h"

namespace host::sys {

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

namespace {

HANDLE win(handle h) { return reinterpret_cast<HANDLE>(h); }
handle ours(HANDLE h) { return reinterpret_cast<handle>(h); }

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

// A call that not every Windows has, looked up where it is needed (null where it is missing):
// Windows XP has no GetFileInformationByHandleEx, SetFileInformationByHandle or
// GetFinalPathNameByHandleW, and its ntdll has the calls below all the same.
template <class F>
F looked_up(const wchar_t* module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

using set_information_fn = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, ULONG);
using query_information_fn = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, ULONG);

// The classes of file information that the host layer sets or asks for, and the system's own
// statuses it tells apart.
constexpr ULONG file_basic_information = 4;
constexpr ULONG file_rename_information = 10;
constexpr ULONG file_disposition_information = 13;
constexpr ULONG file_disposition_information_ex = 64;
constexpr LONG status_delete_pending = static_cast<LONG>(0xC0000056);
constexpr LONG status_file_is_a_directory = static_cast<LONG>(0xC00000BA);

LONG set_information(HANDLE h, void* info, ULONG size, ULONG what)
{
    static const auto set = looked_up<set_information_fn>(L"ntdll.dll", "NtSetInformationFile");
    IO_STATUS_BLOCK io{};
    return set ? set(h, &io, info, size, what) : static_cast<LONG>(0xC0000002);  // not implemented
}

// The system's status of the call that has just failed, which tells what its error does not
// (a directory, or a file that its last holder is deleting, are both "access denied").
LONG last_status()
{
    static const auto get = looked_up<LONG(NTAPI*)()>(L"ntdll.dll", "RtlGetLastNtStatus");
    return get ? get() : 0;
}

// Sets the error of a status that a call of the system's own gave.
void fail_with(LONG status)
{
    static const auto to_error = looked_up<ULONG(NTAPI*)(LONG)>(L"ntdll.dll", "RtlNtStatusToDosError");
    SetLastError(to_error ? to_error(status) : ERROR_GEN_FAILURE);
}

// Marks the file of h to be deleted. With `at_once`, its name goes now, whoever else still has
// the file open, where the system can (Windows 10 1709 and later on NTFS); otherwise, and
// elsewhere, it goes when the last handle of the file is closed.
bool dispose(HANDLE h, bool at_once)
{
    if (at_once) {
        ULONG flags = 0x1 | 0x2;  // FILE_DISPOSITION_DELETE | FILE_DISPOSITION_POSIX_SEMANTICS
        if (set_information(h, &flags, sizeof flags, file_disposition_information_ex) >= 0) return true;
    }
    BOOLEAN del = TRUE;
    const LONG status = set_information(h, &del, sizeof del, file_disposition_information);
    if (status < 0) fail_with(status);
    return status >= 0;
}

// FILE_BASIC_INFO, which the headers for Windows XP do not have.
struct basic_info {
    LARGE_INTEGER created, accessed, written, changed;
    DWORD attributes;
};
static_assert(sizeof(basic_info) == 40);

// The times of the file of h, its change time among them (which a write, a change of its
// attributes or its times, and a rename all set).
bool times_of(HANDLE h, basic_info& basic)
{
    using get_ex_fn = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    static const auto get_ex = looked_up<get_ex_fn>(L"kernel32.dll", "GetFileInformationByHandleEx");
    if (get_ex) return get_ex(h, 0 /* FileBasicInfo */, &basic, sizeof basic);
    static const auto query = looked_up<query_information_fn>(L"ntdll.dll", "NtQueryInformationFile");
    IO_STATUS_BLOCK io{};
    const LONG status = query ? query(h, &io, &basic, sizeof basic, file_basic_information) : -1;
    if (status < 0) fail_with(status);
    return status >= 0;
}

// A path in full in the form of the system's own calls (\??\C:\..., \??\UNC\server\...).
std::wstring nt_path(const std::string& path)
{
    std::wstring w = wpath(path);
    if (w.rfind(L"\\\\?\\", 0) != 0) {
        const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
        std::wstring full(n, L'\0');
        full.resize(n ? GetFullPathNameW(w.c_str(), n, full.data(), nullptr) : 0);
        if (full.empty()) full = w;
        return full.rfind(L"\\\\", 0) == 0 ? L"\\??\\UNC\\" + full.substr(2) : L"\\??\\" + full;
    }
    return L"\\??\\" + w.substr(4);
}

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
    id.present = true;
}

// Which file h is open on: its volume's serial number and its index there, its size, and its
// last write and change times.
bool identity_through(HANDLE h, file_identity& id)
{
    BY_HANDLE_FILE_INFORMATION info{};
    basic_info basic{};
    if (!GetFileInformationByHandle(h, &info) || !times_of(h, basic)) return false;
    fill(id, info);
    id.modified = basic.written.QuadPart;
    id.changed = basic.changed.QuadPart;
    return true;
}

// The full name of the file behind a handle (Vista and later), in the \\?\ form; false where the
// system cannot tell it (Windows XP, which has no symbolic links either).
bool final_name(HANDLE f, std::wstring& name)
{
    using get_final_fn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    static const auto get_final = looked_up<get_final_fn>(L"kernel32.dll", "GetFinalPathNameByHandleW");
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

// The temporary file that the run holds (hold), which no other process can open for writing
// while its handle is open: the replacement renames this very file, through its handle. And the
// handle that open_as_is gave where another process holds what stands under the name, with which
// the run can only look at it.
HANDLE held_temporary = INVALID_HANDLE_VALUE;
std::string held_temporary_path;
HANDLE looked_only = INVALID_HANDLE_VALUE;
std::string opened_path;

// True where the file of h belongs to another user than the run's: its owner is neither the
// run's user nor the owner that the run gives its own files (an elevated administrator's are the
// Administrators group's). False where the file system keeps no owners, or it cannot be told.
bool owned_by_another(HANDLE h)
{
    static const HMODULE advapi = LoadLibraryW(L"advapi32.dll");
    if (!advapi) return false;
    using security_fn = DWORD(WINAPI*)(HANDLE, int, DWORD, PSID*, PSID*, PACL*, PACL*, PSECURITY_DESCRIPTOR*);
    using open_token_fn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE*);
    using token_information_fn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, void*, DWORD, DWORD*);
    using equal_fn = BOOL(WINAPI*)(PSID, PSID);
    const auto call = [](const char* name) { return reinterpret_cast<void*>(GetProcAddress(advapi, name)); };
    static const auto security = reinterpret_cast<security_fn>(call("GetSecurityInfo"));
    static const auto open_token = reinterpret_cast<open_token_fn>(call("OpenProcessToken"));
    static const auto token_information = reinterpret_cast<token_information_fn>(call("GetTokenInformation"));
    static const auto equal = reinterpret_cast<equal_fn>(call("EqualSid"));
    if (!security || !open_token || !token_information || !equal) return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (security(h, 1 /* SE_FILE_OBJECT */, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                 &sd) != ERROR_SUCCESS)
        return false;
    bool another = false;
    HANDLE token = nullptr;
    if (owner && open_token(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        // Room for a SID of any length (at most 68 bytes) with its header.
        alignas(void*) unsigned char user[128], given[128];
        DWORD n = 0;
        if (token_information(token, TokenUser, user, sizeof user, &n) &&
            token_information(token, TokenOwner, given, sizeof given, &n))
            another = !equal(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) &&
                      !equal(owner, reinterpret_cast<TOKEN_OWNER*>(given)->Owner);
        CloseHandle(token);
    }
    LocalFree(sd);
    return another;
}

}  // namespace

bool identity_of(handle h, file_identity& id) { return identity_through(win(h), id); }

bool identity_at(const std::string& path, file_identity& id)
{
    id = {};
    const HANDLE f = CreateFileW(wpath(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
    }
    const bool ok = identity_through(f, id);
    const DWORD why = GetLastError();
    CloseHandle(f);
    SetLastError(why);
    return ok;
}

bool names_file(const std::string& path, const file_identity& id)
{
    // The name itself, no reparse point, and no link that the system does not show as one.
    const HANDLE f = CreateFileW(wpath(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(f, &info) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && is_under_its_own_name(f, path);
    CloseHandle(f);
    file_identity now;
    if (ok) fill(now, info);
    return ok && now.device == id.device && now.inode == id.inode;
}

bool hold(handle h, bool& busy)
{
    // The handle shares no writing, so opening the file held it; unless open_as_is could only
    // look at what another process holds so.
    if (win(h) == looked_only) {
        busy = true;
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    held_temporary = win(h);
    held_temporary_path = opened_path;
    return true;
}

bool is_foreign_file(const std::string& path)
{
    const HANDLE f = CreateFileW(wpath(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, share_all, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool foreign =
        GetFileInformationByHandle(f, &info) && GetFileType(f) == FILE_TYPE_DISK &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        owned_by_another(f);
    CloseHandle(f);
    return foreign;
}

bool open_as_is(const std::string& path, handle& h)
{
    // The object under the name itself, not what a reparse point names. What is there is opened
    // as it is; only where nothing is there is a file made, so that a link the system follows
    // unseen (a dangling one under Wine) never makes a file elsewhere. Without backup semantics a
    // directory cannot be opened. Its handle shares no writing (and may rename it: DELETE), so
    // while the run holds it no other process writes into it.
    const std::wstring w = wpath(path);
    auto open = [&](DWORD access, DWORD share, DWORD how) {
        return CreateFileW(w.c_str(), access, share, nullptr, how,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    const DWORD own_access = GENERIC_READ | GENERIC_WRITE | DELETE;
    const DWORD own_share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    HANDLE opened = open(own_access, own_share, OPEN_EXISTING);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        opened = open(own_access, own_share, CREATE_NEW);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
        // Another process holds it (another run writing it): a handle that can only look at it,
        // so that the run tells what stands there, and hold says whose it is.
        opened = open(FILE_READ_ATTRIBUTES | READ_CONTROL, share_all, OPEN_EXISTING);
        if (opened == INVALID_HANDLE_VALUE) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        looked_only = opened;
    }
    if (opened == INVALID_HANDLE_VALUE) return false;
    opened_path = path;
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

void close(handle h)
{
    if (win(h) == held_temporary) held_temporary = INVALID_HANDLE_VALUE;
    if (win(h) == looked_only) looked_only = INVALID_HANDLE_VALUE;
    CloseHandle(win(h));
}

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

namespace {

// The lock file of the lock that the run holds, and its handle (lock_directory_of).
std::string held_lock_file;
HANDLE held_lock = INVALID_HANDLE_VALUE;

}  // namespace

void remove_name(const char* name, std::uint64_t device, std::uint64_t inode)
{
    // The lock file the run holds cannot be opened again, not even by the run: it goes through
    // its own handle.
    if (held_lock != INVALID_HANDLE_VALUE && name == held_lock_file.c_str()) {
        dispose(held_lock, true);
        return;
    }
    // The file itself, where the name still names it, deleted through a handle on it: a file
    // that has taken the name meanwhile is left alone.
    const HANDLE f = CreateFileW(wpath(name).c_str(), DELETE | FILE_READ_ATTRIBUTES, share_all, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info{};
    file_identity now;
    if (GetFileInformationByHandle(f, &info)) fill(now, info);
    if ((device == 0 && inode == 0) || (now.present && now.device == device && now.inode == inode))
        dispose(f, true);
    CloseHandle(f);
}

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
    seen.foreign = seen.regular && owned_by_another(win(h));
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

namespace {

// Renames the file open on h to `to`, over what stands there: this very file, whatever has become
// of its old name meanwhile. Its handle stays open.
bool rename_held(HANDLE h, const std::string& to)
{
    struct rename_head {  // FILE_RENAME_INFORMATION, the name after it
        BOOLEAN replace;
        HANDLE root;
        ULONG length;
        WCHAR name[1];
    };
    const std::wstring target = nt_path(to);
    const std::size_t at = offsetof(rename_head, name);
    const std::size_t bytes = at + (target.size() + 1) * sizeof(wchar_t);
    std::vector<ULONG_PTR> room(bytes / sizeof(ULONG_PTR) + 1);
    const rename_head head{TRUE, nullptr, static_cast<ULONG>(target.size() * sizeof(wchar_t)), {0}};
    std::memcpy(room.data(), &head, at);
    std::memcpy(reinterpret_cast<unsigned char*>(room.data()) + at, target.data(),
                target.size() * sizeof(wchar_t));
    const LONG status = set_information(h, room.data(), static_cast<ULONG>(room.size() * sizeof(ULONG_PTR)),
                                        file_rename_information);
    if (status < 0) fail_with(status);
    return status >= 0;
}

// True where `path` is the temporary file that the run holds open.
bool is_held_temporary(const std::string& path)
{
    return held_temporary != INVALID_HANDLE_VALUE && path == held_temporary_path;
}

}  // namespace

namespace {

// The log flushed to the disk through the file that `path` names, and with it every name given
// before: its own handle where the run holds it (no other handle may write it meanwhile).
void flush_names_through(const std::string& path)
{
    if (is_held_temporary(path)) {
        if (FlushFileBuffers(held_temporary))
            seam::trace(seam::op::sync, reinterpret_cast<std::intptr_t>(held_temporary), 0, nullptr, 0);
        return;
    }
    const HANDLE w = CreateFileW(wpath(path).c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (w == INVALID_HANDLE_VALUE) return;
    seam::trace(seam::op::open, reinterpret_cast<std::intptr_t>(w), 0, path.c_str(), path.size());
    if (FlushFileBuffers(w)) seam::trace(seam::op::sync, reinterpret_cast<std::intptr_t>(w), 0, nullptr, 0);
    seam::trace(seam::op::close, reinterpret_cast<std::intptr_t>(w), 0, nullptr, 0);
    CloseHandle(w);
}

// A second name for the complete file, which takes no name where anything stands (a link that
// the system does not show included), then the first name removed: at no moment does an empty or
// partial file stand under `to`. `durable`: the names flushed to the disk at once (else by
// commit_dir). On a volume without links (FAT), the name is claimed first, then the file put in
// the place of the empty one the claim made, on the disk when it returns.
bool rename_onto_new(const std::string& from, const std::string& to, bool durable)
{
    if (CreateHardLinkW(wpath(to).c_str(), wpath(from).c_str(), nullptr)) {
        trace_paths(seam::op::link, from, to);
        const bool held = is_held_temporary(from);
        remove_traced(from);
        if (durable) flush_names_through(held ? from : to);
        return true;
    }
    const DWORD refused = GetLastError();
    if (refused != ERROR_INVALID_FUNCTION && refused != ERROR_NOT_SUPPORTED) return false;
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

}  // namespace

bool rename_new(const std::string& from, const std::string& to) { return rename_onto_new(from, to, true); }

bool move_new(const std::string& from, const std::string& to) { return rename_onto_new(from, to, false); }

std::size_t batch_room() { return static_cast<std::size_t>(batch_named_files); }

bool replace(const std::string& from, const std::string& dst)
{
    // A set file made anew takes its name as a driver file does: never where anything stands (a
    // link that the system does not show included), and never with an empty file under it first.
    const DWORD a = attributes(dst);
    if (a == INVALID_FILE_ATTRIBUTES) return rename_new(from, dst);
    // The new file takes the old one's attributes (hidden, system, archive).
    SetFileAttributesW(wpath(from).c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    trace_paths(seam::op::replace, from, dst);
    // The temporary file that the run holds is renamed through its handle, which stays open, so
    // that no other process can write into it up to the moment it is the set file; then it is
    // flushed, and with it the log that holds the rename. Any other file goes by MoveFileEx with
    // write-through. A set file that another process holds open (a check reading it, an indexer,
    // a virus scanner) cannot be replaced for that moment: the replacement is tried again for a
    // second.
    const bool held = is_held_temporary(from);
    for (int attempt = 0;; ++attempt) {
        if (held ? rename_held(held_temporary, dst)
                 : MoveFileExW(wpath(from).c_str(), wpath(dst).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            if (!held || FlushFileBuffers(held_temporary)) seam::trace(seam::op::through, -1, 0, nullptr, 0);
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

// Every name given so far goes to the disk with the log, flushed through a file that stands.
void commit_dir(const std::string& path) { flush_names_through(path); }

// The replacement is one rename.
bool renames_over() { return true; }

namespace {

// The lock file, beside the temporary file in the set file's directory (doc/protocol.md). It is
// the lock itself: opened sharing nothing, so that while a run holds it no other process can
// open it to read, write or delete it; and made to be deleted with its handle, so that it goes
// however the run ends, a kill included. It is one file of the directory whatever path, drive
// letter or share reaches it, so one directory is one lock; and only a user who may add a file
// to the directory can make it.
constexpr const char lock_file_name[] = "__temp__._$L";

// The directory part of a path as it is written, with its separator or drive colon; empty for a
// name alone.
std::string directory_part(const std::string& file)
{
    const std::size_t cut = file.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
}

// True where h is open on a regular file of one name, under the name `path` itself: no
// directory, device, reparse point or link that the system does not show as one.
bool is_own_file(HANDLE h, const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileInformationByHandle(h, &info) && GetFileType(h) == FILE_TYPE_DISK &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
           info.nNumberOfLinks == 1 && is_under_its_own_name(h, path);
}

// Gives the lock up; with `remove`, its lock file's name goes at once where the system can. The
// file goes with its handle in any case: on Windows no failure can leave it.
void give_up(handle lock, bool remove)
{
    const HANDLE h = win(lock);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return;
    hold_endings();
    if (remove) dispose(h, true);
    ending.lock_file = nullptr;
    held_lock = INVALID_HANDLE_VALUE;
    release_endings();
    CloseHandle(h);
}

}  // namespace

lock_end lock_directory_of(const std::string& file, handle& lock, lock_events* told, const std::string& shown)
{
    const std::string path = directory_part(file) + lock_file_name;
    const std::wstring w = wpath(path);
    constexpr DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE;
    constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    const DWORD since = GetTickCount();
    bool said = false;
    int unseen = 0;  // tries in a row that found the name taken and nothing under it to open
    for (;;) {
        // A lock file made anew, which goes with its handle.
        HANDLE h = CreateFileW(w.c_str(), access, 0, nullptr, CREATE_NEW, flags | FILE_FLAG_DELETE_ON_CLOSE,
                               nullptr);
        const bool made = h != INVALID_HANDLE_VALUE;
        const DWORD refused = made ? 0 : GetLastError();
        const LONG refused_status = made ? 0 : last_status();
        if (!made) {
            if (refused != ERROR_FILE_EXISTS && refused != ERROR_ALREADY_EXISTS &&
                refused != ERROR_ACCESS_DENIED && refused != ERROR_WRITE_PROTECT)
                return lock_end::failed;
            // What stands there, opened as it is: never to be deleted before it has been looked at.
            h = CreateFileW(w.c_str(), access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
        }
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD why = GetLastError();
            const LONG status = last_status();
            if (why == ERROR_FILE_NOT_FOUND) {
                // Nothing there, and no file may be made: the run may not change the directory,
                // so it needs no turn; it can replace nothing there, and fails where it would.
                if ((refused == ERROR_ACCESS_DENIED && refused_status != status_delete_pending) ||
                    refused == ERROR_WRITE_PROTECT) {
                    lock = ours(INVALID_HANDLE_VALUE);
                    return lock_end::taken;
                }
                // Gone since it was seen (its holder ended), or a name that the system does not
                // show and that cannot be made (a dangling link under Wine), which is no lock file.
                if (++unseen == 20) return lock_end::not_own;
                if (unseen > 1) Sleep(10);
                continue;
            }
            if (why == ERROR_ACCESS_DENIED && (status == status_file_is_a_directory || is_directory(path)))
                return lock_end::not_own;
            // Held: by another run, or deleted by its holder and still open elsewhere.
            const bool held = why == ERROR_SHARING_VIOLATION ||
                              (why == ERROR_ACCESS_DENIED && status == status_delete_pending);
            if (!held) {
                // Another user's lock file that this run may not open: never removed by a run that
                // does not hold it.
                SetLastError(why);
                return lock_end::failed;
            }
            // Tried again now and then; once the run has waited a second it says so.
            unseen = 0;
            const DWORD waited = GetTickCount() - since;
            if (waited >= 1000 && !said) {
                said = true;
                if (told) told->waiting(shown);
            }
            Sleep(waited >= 1000 ? 50 : std::min<DWORD>(10, 1000 - waited));
            continue;
        }
        unseen = 0;
        // Looked at through the handle before anything else: anything but a regular file of one
        // name under this name is no lock file, and is left as it was.
        BY_HANDLE_FILE_INFORMATION info{};
        if (!is_own_file(h, path, info)) {
            CloseHandle(h);
            return lock_end::not_own;
        }
        // A lock file that no run holds (a power cut left it, or its last holder has deleted it
        // and another process still has it open for its attributes): taken over, to be deleted
        // with its handle as a new one is.
        if (!made && !dispose(h, false)) {
            const DWORD why = GetLastError();
            CloseHandle(h);
            SetLastError(why);
            return lock_end::failed;
        }
        hold_endings();
        held_lock_file = path;
        held_lock = h;
        ending.lock_device = info.dwVolumeSerialNumber;
        ending.lock_inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        ending.lock_file = held_lock_file.c_str();
        release_endings();
        lock = ours(h);
        return lock_end::taken;
    }
}

void unlock(handle lock) { give_up(lock, true); }

void close_lock(handle lock) { give_up(lock, false); }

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
