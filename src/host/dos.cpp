// The system calls of the host layer on MS-DOS, over INT 21h.
#include <array>

#include "host/dos_int21.h"
#include "host/seam.h"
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

// Disk reset (0Dh): DOS writes every buffer it holds, the directory's among them (but not the
// entry of a file still open), and a disk cache all that it holds.
void disk_reset()
{
    regs r;
    r.ax = 0x0D00;
    int21(r);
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

std::uint16_t own_segment()
{
    std::uint16_t ds;
    asm("mov %%ds, %0" : "=r"(ds));
    return ds;
}

// A seek to pos and one transfer (`fn` in AX: 3F00h or 4000h) of `count` bytes at seg:offset, in
// one piece of code: the bodies of a large set file go through here two thousand times, and on
// a slow 386 the instructions between two transfers are what a copy costs beyond them. The count
// moved, or -1.
[[gnu::always_inline]] inline std::int32_t seek_and_transfer(std::uint16_t h, std::uint16_t fn,
                                                             std::uint16_t seg, std::uint16_t offset,
                                                             std::uint16_t count, std::uint32_t pos)
{
    std::uint16_t ax = 0x4200;
    auto cx = static_cast<std::uint16_t>(pos >> 16);
    auto dx = static_cast<std::uint16_t>(pos);
    bool failed;
    asm volatile(
        "int $0x21\n\t"
        "jc 1f\n\t"
        "movw %[fn], %%ax\n\t"
        "movw %[count], %%cx\n\t"
        "movw %[offset], %%dx\n\t"
        "push %%ds\n\t"
        "mov %%si, %%ds\n\t"
        "int $0x21\n\t"
        "pop %%ds\n"
        "1:"
        : "+a"(ax), "+c"(cx), "+d"(dx), "=@ccc"(failed)
        : "b"(h), [fn] "rmi"(fn), [count] "rm"(count), [offset] "rmi"(offset), "S"(seg)
        : "memory");
    return failed ? -1 : ax;
}

// One transfer (`fn` in AX: 3F00h or 4000h) of `count` bytes at seg:offset, where the file's
// position stands: the count moved, or -1.
[[gnu::always_inline]] inline std::int32_t transfer_on(std::uint16_t h, std::uint16_t fn, std::uint16_t seg,
                                                       std::uint16_t count)
{
    std::uint16_t ax = fn;
    bool failed;
    asm volatile(
        "push %%ds\n\t"
        "mov %%si, %%ds\n\t"
        "int $0x21\n\t"
        "pop %%ds"
        : "+a"(ax), "=@ccc"(failed)
        : "b"(h), "c"(count), "d"(0), "S"(seg)
        : "memory");
    return failed ? -1 : ax;
}

// One transfer of at most n bytes at seg:offset, within that 64 KB segment, at the file's
// position pos.
std::int64_t transfer(handle h, std::uint16_t fn, std::uint16_t seg, std::uint16_t offset, std::size_t n,
                      std::int64_t pos)
{
    if (static_cast<std::uint64_t>(pos) > 0x7FFFFFFF) return -1;
    const std::size_t room = 0xFFFFu - offset;
    const auto count = static_cast<std::uint16_t>(n > room ? room : n);
    return seek_and_transfer(h16(h), fn, seg, offset, count, static_cast<std::uint32_t>(pos));
}

}  // namespace

[[gnu::noinline]] std::int64_t read_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n,
                                           std::int64_t pos)
{
    return transfer(h, 0x3F00, static_cast<std::uint16_t>(block), static_cast<std::uint16_t>(at), n, pos);
}

[[gnu::noinline]] std::int64_t write_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n,
                                            std::int64_t pos)
{
    return transfer(h, 0x4000, static_cast<std::uint16_t>(block), static_cast<std::uint16_t>(at), n, pos);
}

bool open_read(const std::string& path, handle& h, bool& not_regular)
{
    regs r;
    r.ax = 0x3D00;
    r.dx = near(path.c_str());
    const regs opened = int21(r);
    const bool ok = file_handle(opened, h);
    not_regular = !ok && !opened.carry;  // opened, and a device
    return ok;
}

bool open_as_is(const std::string& path, handle& h)
{
    // An existing file opened as it is (3Dh), or a new one made (5Bh); a device is opened too,
    // to be refused when it is looked at.
    regs r;
    r.ax = 0x3D02;
    r.dx = near(path.c_str());
    regs opened = int21(r);
    if (opened.carry && opened.ax == 2) {
        r.ax = 0x5B00;
        r.cx = 0;
        opened = int21(r);
    }
    if (opened.carry) return false;
    h = opened.ax;
    return true;
}

object_seen look_at(handle h, const std::string&)
{
    // MS-DOS has no links, and one name a file.
    object_seen seen;
    seen.regular = !is_device(h16(h));
    seen.names = 1;
    return seen;
}

bool take_over(handle h)
{
    // A write of no bytes at the start cuts the file there.
    if (!seek_to(h, 0)) return false;
    regs r;
    r.ax = 0x4000;
    r.bx = h16(h);
    r.cx = 0;
    r.dx = 0;
    return !int21(r).carry;
}

std::int64_t read_at(handle h, void* buf, std::size_t n, std::int64_t pos)
{
    return read_far_at(h, own_segment(), near(buf), n, pos);
}

std::int64_t write_at(handle h, const void* buf, std::size_t n, std::int64_t pos)
{
    return write_far_at(h, own_segment(), near(buf), n, pos);
}

std::int64_t size(handle h)
{
    regs r;
    r.ax = 0x4202;
    r.bx = h16(h);
    r = int21(r);
    return r.carry ? -1 : (static_cast<std::int64_t>(r.dx) << 16) | r.ax;
}

// A file to the disk: a disk reset, which every disk cache honours, where a commit (68h) reaches
// the disk only under a cache that hooks it. The file's entry is written by its close, before
// the rename that names it.
bool sync(handle)
{
    disk_reset();
    return true;
}

// The files of a batch to the disk: the disk reset writes all that DOS and a cache hold.
bool sync_all(handle)
{
    disk_reset();
    return true;
}

// A batch keeps no file open (each is closed once written): the registry's places bound it.
std::size_t batch_room() { return static_cast<std::size_t>(batch_named_files); }

void close(handle h) { close16(h16(h)); }

bool create_new(const std::string& path, handle& h)
{
    // Function 5Bh takes no name that stands; a device ("CON" with any extension) is refused.
    regs r;
    r.ax = 0x5B00;
    r.cx = 0;
    r.dx = near(path.c_str());
    return file_handle(int21(r), h);
}

bool dos_time(handle h, std::uint16_t& date, std::uint16_t& time)
{
    regs r;
    r.ax = 0x5700;
    r.bx = h16(h);
    r = int21(r);
    if (r.carry) return false;
    date = r.dx;
    time = r.cx;
    return true;
}

bool set_dos_time(handle h, std::uint16_t date, std::uint16_t time)
{
    regs r;
    r.ax = 0x5701;
    r.bx = h16(h);
    r.cx = time;
    r.dx = date;
    return !int21(r).carry;
}

// The extended error of the call that has just failed (function 59h, which changes every
// register but SS and SP: DS, ES and BP are kept here).
std::uint32_t error_code()
{
    std::uint16_t ax = 0x5900;
    asm volatile("push %%ds\n\tpush %%es\n\tpush %%bp\n\tint $0x21\n\tpop %%bp\n\tpop %%es\n\tpop %%ds"
                 : "+a"(ax)
                 : "b"(0)
                 : "cx", "dx", "si", "di", "memory", "cc");
    return ax;
}

std::string error_text(std::uint32_t code)
{
    // The DOS error codes that a run can meet, in short words: each code, then its text.
    static const char texts[] =
        "\x02"
        "file not found\0\x03"
        "path not found\0\x04"
        "too many open files\0\x05"
        "access denied\0"
        "\x08"
        "not enough memory\0\x0f"
        "invalid drive\0\x13"
        "disk write-protected\0\x15"
        "drive not ready\0"
        "\x1d"
        "write fault\0\x1e"
        "read fault\0\x20"
        "sharing violation\0\x50"
        "file exists\0";
    for (const char* t = texts; *t; t += __builtin_strlen(t) + 1)
        if (static_cast<std::uint8_t>(*t) == code) return t + 1;
    std::string n = "DOS error   ";
    n[10] = static_cast<char>('0' + code / 10 % 10);
    n[11] = static_cast<char>('0' + code % 10);
    return n;
}

// The full name of a path (function 60h), in upper case, or empty.
std::string true_name(const std::string& path)
{
    char full[128];
    regs r;
    r.ax = 0x6000;
    r.si = near(path.c_str());
    r.di = near(full);
    if (dos::int21_es(r).carry) return {};
    full[sizeof full - 1] = '\0';
    return full;
}

bool same_file(const std::string& a, const std::string& b)
{
    const std::string ta = true_name(a);
    return !ta.empty() && ta == true_name(b);
}

bool remove(const std::string& path)
{
    regs r;
    r.ax = 0x4100;
    r.dx = near(path.c_str());
    return !int21(r).carry;
}

void remove_name(const char* name, std::uint64_t, std::uint64_t)
{
    regs r;
    r.ax = 0x4100;
    r.dx = near(name);
    int21(r);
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

bool adopt_attributes(handle, const std::string&) { return true; }

// MS-DOS has one user.
bool is_foreign_file(const std::string&) { return false; }

// MS-DOS finds names in any case itself, and has no links.
std::string locate(const std::string& path) { return path; }
std::string link_target(const std::string&) { return {}; }

// MS-DOS renames onto no existing name: the core replaces through a backup name (rename_new),
// never through replace.
bool renames_over() { return false; }
bool replace(const std::string&, const std::string&) { return false; }

bool rename_new(const std::string& from, const std::string& to)
{
    regs r;
    r.ax = 0x5600;
    r.dx = near(from.c_str());
    r.di = near(to.c_str());
    return !dos::int21_es(r).carry;
}

// Its entry, as every rename's, goes to the disk with the next disk reset.
bool move_new(const std::string& from, const std::string& to) { return rename_new(from, to); }

bool exists(const std::string& path) { return attributes(path) >= 0; }

void commit_dir(const std::string&)
{
    disk_reset();
    seam::trace(seam::op::reset, -1, 0, nullptr, 0);
}

// MS-DOS runs one program at a time.
lock_end lock_directory_of(const std::string&, handle&, lock_events*, const std::string&)
{
    return lock_end::taken;
}
void unlock(handle) {}
void close_lock(handle) {}

bool slash_is_root() { return false; }

// The words of the command line are the program's bytes already.
void arguments(int&, char**&) {}

// The planned steps in one loop, each a seek and a transfer in one piece of code, with nothing
// between two steps but the next step's fields; a copy step seeks both files once, then reads and
// writes its pieces where the last ones ended. The fault seam's checks of a seek, a read and a
// write are here too, before each transfer (the test build counts and fails them as the file's
// own calls; in the program they are nothing): a failed seek fails, a failed read or write moves
// half its bytes, as a file that ends early and a full disk do.
steps_end copy_steps(handle in, handle out, std::uintptr_t block, std::size_t piece,
                     const body_copy::step* steps, std::size_t n)
{
    const auto seg = static_cast<std::uint16_t>(block);
    for (std::size_t i = 0; i < n; ++i) {
        const body_copy::step& s = steps[i];
        auto len = static_cast<std::uint16_t>(s.len);
        const auto pos = static_cast<std::uint32_t>(s.pos);
        if (s.at == body_copy::step::copy) {
            if (!seek_to(in, s.pos) || !seek_to(out, s.to)) return steps_end::failed;
            auto to = static_cast<std::uint32_t>(s.to);
            for (std::uint32_t left = s.len; left > 0;) {
                const auto want = static_cast<std::uint16_t>(left < piece ? left : piece);
                // A transfer that the seam cut short ends as injected.
                if (seam::fail("seek")) return steps_end::injected;
                len = seam::fail("read") ? static_cast<std::uint16_t>(want / 2) : want;
                std::int32_t moved = transfer_on(h16(in), 0x3F00, seg, len);
                if (moved != want)
                    return moved < 0     ? steps_end::failed
                           : len != want ? steps_end::injected
                                         : steps_end::short_read;
                if (seam::fail("seek")) return steps_end::injected;
                len = seam::fail("write") ? static_cast<std::uint16_t>(want / 2) : want;
                moved = transfer_on(h16(out), 0x4000, seg, len);
                if (moved < 0) return steps_end::failed;
                seam::trace_far(seam::op::write, out, to, block, 0, static_cast<std::size_t>(moved));
                if (moved != want) return len != want ? steps_end::injected : steps_end::short_write;
                to += want;
                left -= want;
            }
            continue;
        }
        if (seam::fail("seek")) return steps_end::injected;
        // A read and a write each with its constants, so that nothing between two transfers but
        // the step's own fields is loaded. A transfer that the seam cut short ends as injected.
        if (s.at == body_copy::step::write) {
            if (seam::fail("write")) len = static_cast<std::uint16_t>(len / 2);
            const std::int32_t moved = seek_and_transfer(h16(out), 0x4000, seg, 0, len, pos);
            if (moved < 0) return steps_end::failed;
            seam::trace_far(seam::op::write, out, s.pos, block, 0, static_cast<std::size_t>(moved));
            if (moved != static_cast<std::int32_t>(s.len))
                return len != s.len ? steps_end::injected : steps_end::short_write;
        } else {
            if (seam::fail("read")) len = static_cast<std::uint16_t>(len / 2);
            const std::int32_t moved =
                seek_and_transfer(h16(in), 0x3F00, seg, static_cast<std::uint16_t>(s.at), len, pos);
            if (moved < 0) return steps_end::failed;
            if (moved != static_cast<std::int32_t>(s.len))
                return len != s.len ? steps_end::injected : steps_end::short_read;
        }
    }
    return steps_end::done;
}

}  // namespace host::sys

// Ctrl-C and Ctrl-Break reach the program through INT 23h, inside a DOS call, with the registers
// of that call: DS may name a far block, and the upper half of ESP is not known to be clear.
extern "C" {
extern char dos_ctrl_c_entry[];
[[noreturn]] void dos_ctrl_c() { host::sys::interrupted(); }
}
asm(R"(
    .section .text.dos_ctrl_c_entry,"ax",@progbits
    .globl dos_ctrl_c_entry
dos_ctrl_c_entry:
    movw %cs, %ax
    addw $__data_paragraph, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    cld
    calll dos_ctrl_c
)");

namespace host::sys {

void start()
{
    // INT 23h is ours for the run; DOS puts the old one back when the program ends. The vector is
    // DS:DX, and the entry lies in the code segment.
    regs r;
    r.ax = 0x2523;
    r.dx = near(dos_ctrl_c_entry);
    std::uint16_t code;
    asm("mov %%cs, %0" : "=r"(code));
    int21_ds(r, code);
}

// There is no other thread, and INT 23h comes only inside a DOS call: the core's state is whole
// whenever it comes, and the handler makes the set file whole itself.
void hold_endings() {}
void release_endings() {}
void restore_console() {}
void end_now(int status) { dos::terminate(static_cast<std::uint8_t>(status)); }

namespace {

// Text mode, as the MS-DOS C runtime writes: every "\n" goes out as CR LF, to handle `to`.
void write_text(std::uint16_t to, std::string_view text)
{
    std::array<char, 256> buf;
    std::size_t n = 0;
    auto flush = [&] {
        regs r;
        r.ax = 0x4000;
        r.bx = to;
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

}  // namespace

void out(std::string_view text) { write_text(1, text); }

void error_out(std::string_view text) { write_text(2, text); }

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
