// The system calls of the host layer on MS-DOS, over INT 21h.
#include <array>

#include "host/backup.h"
#include "host/dos_int21.h"
#include "host/system.h"

namespace host::sys {
namespace {

using dos::int21;
using dos::near;
using dos::regs;

constexpr std::uint16_t ATTR_READONLY = 0x01;
constexpr std::uint16_t ATTR_DIRECTORY = 0x10;

std::uint16_t h16(handle h) { return static_cast<std::uint16_t>(h); }

// Attributes of a path (function 43h), or -1 when it names nothing.
long attributes(const std::string& path)
{
    regs r;
    r.ax = 0x4300;
    r.dx = near(path.c_str());
    r = int21(r);
    return r.carry ? -1 : static_cast<long>(r.cx);
}

// True when the handle is a device (the console, NUL), not a file (IOCTL 4400h).
bool is_device(std::uint16_t h)
{
    regs r;
    r.ax = 0x4400;
    r.bx = h;
    r = int21(r);
    return !r.carry && (r.dx & 0x80);
}

void close16(std::uint16_t h)
{
    regs r;
    r.ax = 0x3E00;
    r.bx = h;
    int21(r);
}

// A handle to a file, not a device: "NUL.SET" names a device on MS-DOS, whatever its extension.
bool file_handle(regs r, handle& h)
{
    if (r.carry) return false;
    if (is_device(r.ax)) {
        close16(r.ax);
        return false;
    }
    h = r.ax;
    return true;
}

bool seek_to(handle h, std::int64_t pos)
{
    if (pos < 0 || pos > 0x7FFFFFFF) return false;
    regs r;
    r.ax = 0x4200;
    r.bx = h16(h);
    r.cx = static_cast<std::uint16_t>(pos >> 16);
    r.dx = static_cast<std::uint16_t>(pos & 0xFFFF);
    return !int21(r).carry;
}

// One transfer of at most 65,535 bytes at DS:DX, DS being `seg` when it is not 0.
std::int64_t transfer(std::uint16_t fn, handle h, std::uint16_t seg, std::uint16_t offset, std::size_t n,
                      std::int64_t pos)
{
    if (!seek_to(h, pos)) return -1;
    regs r;
    r.ax = static_cast<std::uint16_t>(fn << 8);
    r.bx = h16(h);
    r.cx = static_cast<std::uint16_t>(n > 0xFFFF ? 0xFFFF : n);
    r.dx = offset;
    r = seg ? dos::int21_ds(r, seg) : int21(r);
    return r.carry ? -1 : static_cast<std::int64_t>(r.ax);
}

}  // namespace

std::int64_t far_transfer(bool write, handle h, std::uint16_t seg, std::uint16_t offset, std::size_t n,
                          std::int64_t pos)
{
    return transfer(write ? 0x40 : 0x3F, h, seg, offset, n, pos);
}

bool open_read(const std::string& path, handle& h)
{
    regs r;
    r.ax = 0x3D00;
    r.dx = near(path.c_str());
    return file_handle(int21(r), h);
}

bool open_rw_create(const std::string& path, handle& h)
{
    // Function 3Ch creates the file, or truncates a leftover.
    regs r;
    r.ax = 0x3C00;
    r.cx = 0;
    r.dx = near(path.c_str());
    return file_handle(int21(r), h);
}

std::int64_t read_at(handle h, void* buf, std::size_t n, std::int64_t pos)
{
    return transfer(0x3F, h, 0, near(buf), n, pos);
}

std::int64_t write_at(handle h, const void* buf, std::size_t n, std::int64_t pos)
{
    return transfer(0x40, h, 0, near(buf), n, pos);
}

std::int64_t size(handle h)
{
    regs r;
    r.ax = 0x4202;
    r.bx = h16(h);
    r = int21(r);
    return r.carry ? -1 : (static_cast<std::int64_t>(r.dx) << 16) | r.ax;
}

bool sync(handle h)
{
    regs r;
    r.ax = 0x6800;
    r.bx = h16(h);
    return !int21(r).carry;
}

void close(handle h) { close16(h16(h)); }

bool remove(const std::string& path)
{
    regs r;
    r.ax = 0x4100;
    r.dx = near(path.c_str());
    return !int21(r).carry;
}

bool is_directory(const std::string& path)
{
    const long a = attributes(path);
    return a >= 0 && (a & ATTR_DIRECTORY);
}

bool is_readonly(const std::string& path)
{
    const long a = attributes(path);
    return a >= 0 && (a & ATTR_READONLY);
}

void clear_readonly(const std::string& path)
{
    const long a = attributes(path);
    if (a < 0 || !(a & ATTR_READONLY)) return;
    regs r;
    r.ax = 0x4301;
    r.cx = static_cast<std::uint16_t>(a & ~ATTR_READONLY & ~ATTR_DIRECTORY);
    r.dx = near(path.c_str());
    int21(r);
}

void adopt_attributes(handle, const std::string&) {}

std::string link_dir(const std::string&) { return {}; }

// MS-DOS renames onto no existing name: the set file steps aside to a backup name first.
bool replace(const std::string& from, const std::string& to) { return backup::replace(from, to); }

void recover(const std::string& set, const std::string& temp) { backup::recover(set, temp); }

bool rename_new(const std::string& from, const std::string& to)
{
    regs r;
    r.ax = 0x5600;
    r.dx = near(from.c_str());
    r.di = near(to.c_str());
    return !dos::int21_es(r).carry;
}

bool exists(const std::string& path) { return attributes(path) >= 0; }

// Disk reset (0Dh): DOS writes every buffer it holds, the directory's among them.
void commit_dir(const std::string&)
{
    regs r;
    r.ax = 0x0D00;
    int21(r);
}

// MS-DOS runs one program at a time.
bool lock_dir_of(const std::string&) { return true; }
void release_locks() {}

bool slash_is_root() { return false; }

// The words of the command line are the program's bytes already.
void arguments(int&, char**&) {}

void start() {}

void out(std::string_view text)
{
    // Text mode, as the MS-DOS C runtime writes standard output: every "\n" goes out as CR LF.
    std::array<char, 256> buf;
    std::size_t n = 0;
    auto flush = [&] {
        regs r;
        r.ax = 0x4000;
        r.bx = 1;
        r.cx = static_cast<std::uint16_t>(n);
        r.dx = near(buf.data());
        if (n) int21(r);
        n = 0;
    };
    for (const char c : text) {
        if (n + 2 > buf.size()) flush();
        if (c == '\n') buf[n++] = '\r';
        buf[n++] = c;
    }
    flush();
}

int read_key()
{
    // The console: one key without echo (08h). Redirected input: one byte (3Fh), none at its end.
    if (is_device(0)) {
        regs r;
        r.ax = 0x0800;
        return int21(r).ax & 0xFF;
    }
    unsigned char c = 0;
    regs r;
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = 1;
    r.dx = near(&c);
    r = int21(r);
    return r.carry || r.ax != 1 ? -1 : c;
}

void terminate(int status) { dos::terminate(static_cast<std::uint8_t>(status)); }

}  // namespace host::sys
