// The Windows half of the host layer.
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/seam.h"
#include "host/slots.h"

namespace host {
namespace {

slot_table<HANDLE> table;

file take_slot(HANDLE h)
{
    const file f = table.take(h);
    if (f == no_file) CloseHandle(h);
    return f;
}

DWORD attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool readonly(const std::string& path)
{
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

OVERLAPPED at(std::int64_t pos)
{
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(pos & 0xFFFFFFFF);
    o.OffsetHigh = static_cast<DWORD>(pos >> 32);
    return o;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

file open_read(const std::string& path)
{
    if (seam::fail("open_read")) return no_file;
    // Without backup semantics a directory cannot be opened, as on MS-DOS.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? no_file : take_slot(h);
}

file open_rw_create(const std::string& path)
{
    if (seam::fail("open_rw_create")) return no_file;
    if (readonly(path)) return no_file;
    const HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return no_file;
    if (!SetEndOfFile(h)) {  // a leftover is truncated
        CloseHandle(h);
        return no_file;
    }
    return take_slot(h);
}

std::int64_t read(file f, void* buf, std::size_t n)
{
    if (seam::fail("read")) return -1;
    auto* s = table.find(f);
    if (!s) return -1;
    std::size_t done = 0;
    while (done < n) {
        OVERLAPPED o = at(s->pos + static_cast<std::int64_t>(done));
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(n - done > 0x40000000 ? 0x40000000 : n - done);
        if (!ReadFile(s->h, static_cast<char*>(buf) + done, want, &got, &o)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;
        done += got;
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
        OVERLAPPED o = at(s->pos + static_cast<std::int64_t>(done));
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(n - done > 0x40000000 ? 0x40000000 : n - done);
        if (!WriteFile(s->h, static_cast<const char*>(buf) + done, want, &put, &o) || put == 0) break;
        done += put;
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
    LARGE_INTEGER size;
    if (!s || !GetFileSizeEx(s->h, &size)) return -1;
    return size.QuadPart;
}

bool flush(file f)
{
    if (seam::fail("flush")) return false;
    auto* s = table.find(f);
    return s && FlushFileBuffers(s->h);
}

void close(file f)
{
    if (auto* s = table.find(f)) CloseHandle(s->h);
    table.release(f);
}

bool remove(const std::string& path)
{
    if (seam::fail("remove")) return false;
    return !readonly(path) && DeleteFileA(path.c_str());
}

bool is_directory(const std::string& path)
{
    if (seam::fail("is_directory")) return false;
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_readonly(const std::string& path)
{
    if (seam::fail("is_readonly")) return false;
    return readonly(path);
}

void clear_readonly(const std::string& path)
{
    if (seam::fail("clear_readonly")) return;
    const DWORD a = attributes(path);
    if (a != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(path.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

bool replace(const std::string& from, const std::string& to)
{
    if (seam::fail("replace")) return false;
    // The new file takes the old one's attributes (hidden, system, archive).
    const DWORD a = attributes(to);
    if (a != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(from.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

namespace {

std::vector<std::pair<std::string, HANDLE>> locks;

// The directory that holds path, in full and upper case: the name of its lock.
std::string lock_name(const std::string& path)
{
    std::vector<char> full(32768);
    char* name_part = nullptr;
    const DWORD n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), &name_part);
    std::string dir =
        n ? std::string(full.data(), name_part ? static_cast<std::size_t>(name_part - full.data()) : n)
          : path;
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the upper-case directory
    for (char c : dir) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

bool lock_dir_of(const std::string& path)
{
    if (seam::fail("lock_dir_of")) return false;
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
    if (seam::fail("read_key")) return -1;
    std::fflush(stdout);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) return _getch();  // no echo, no line wait
    unsigned char c = 0;
    DWORD got = 0;
    if (!ReadFile(in, &c, 1, &got, nullptr) || got != 1) return -1;
    return c;
}

void exit(int status)
{
    seam::finish();
    std::fflush(stdout);
    std::exit(status & 0xFF);
}

}  // namespace host
