// Far blocks on MS-DOS: blocks of conventional memory from function 48h, reached through FS.
#include <string>

#include "host/dos_int21.h"
#include "host/host.h"
#include "host/seam.h"
#include "host/system.h"

namespace host {
namespace {

// Bytes of the segment in FS (address space 257 is FS-relative).
using far_byte = volatile std::uint8_t __attribute__((address_space(257)));

void set_fs(std::uint16_t segment) { asm volatile("mov %0, %%fs" : : "r"(segment) : "memory"); }

far_byte* far_at(std::size_t offset) { return reinterpret_cast<far_byte*>(offset); }

std::uint16_t segment_of(std::uintptr_t base) { return static_cast<std::uint16_t>(base); }

std::uint16_t own_segment()
{
    std::uint16_t ds;
    asm("mov %%ds, %0" : "=r"(ds));
    return ds;
}

std::uint32_t near_address(const void* p)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Copies with the string instructions, four bytes a step and the rest byte by byte, reading
// through FS and writing through ES. A loop through a far pointer takes five to seven
// instructions a byte, and the directory's entries go in and out of their block one at a time:
// hundreds of thousands of bytes for a large directory.
void move(std::uint16_t es, std::uint16_t fs, std::uint32_t to, std::uint32_t from, std::size_t n)
{
    asm volatile(
        "push %%es\n\t"
        "mov %[es], %%es\n\t"
        "mov %[fs], %%fs\n\t"
        "mov %%ecx, %%edx\n\t"
        "shrl $2, %%ecx\n\t"
        "rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
        "andl $3, %%edx\n\t"
        "movl %%edx, %%ecx\n\t"
        "rep movsb %%fs:(%%esi), %%es:(%%edi)\n\t"
        "pop %%es"
        : "+D"(to), "+S"(from), "+c"(n)
        : [es] "r"(es), [fs] "r"(fs)
        : "edx", "memory");
}

}  // namespace

std::size_t copy_buffer_bytes() { return 65536; }

far_block alloc_far(std::size_t bytes, bool zeroed)
{
    if (seam::fail("alloc") || bytes > 65536) return {};
    dos::regs r;
    r.ax = 0x4800;
    r.bx = static_cast<std::uint16_t>(bytes ? (bytes + 15) / 16 : 1);
    r = dos::int21(r);
    if (r.carry) return {};
    if (zeroed) {
        // Four bytes a step: the block is whole paragraphs, so the last step stays inside it.
        std::uint32_t to = 0;
        std::size_t steps = (bytes + 3) / 4;
        asm volatile("push %%es\n\tmov %[seg], %%es\n\trep stosl %%eax, %%es:(%%edi)\n\tpop %%es"
                     : "+D"(to), "+c"(steps)
                     : [seg] "r"(r.ax), "a"(0)
                     : "memory");
    }
    return far_block::adopt(r.ax, bytes);
}

void sys::free_far(std::uintptr_t base)
{
    dos::regs r;
    r.ax = 0x4900;
    dos::int21_with_es(r, segment_of(base));
}

void far_load(const far_block& b, std::size_t at, void* to, std::size_t n)
{
    move(own_segment(), segment_of(b.base()), near_address(to), at, n);
}

void far_store(far_block& b, std::size_t at, const void* from, std::size_t n)
{
    move(segment_of(b.base()), own_segment(), at, near_address(from), n);
}

// The carried images lie in the program file behind the part that DOS loads (cmake/msdos.ld):
// the linker gives where their section starts in memory's numbering and in the file.
extern "C" char __farimg_start[], __farimg_file[];

namespace {

// The program file's path: behind the environment strings (and a word) in the environment block.
std::string program_path()
{
    const std::uint16_t env = *reinterpret_cast<const volatile std::uint16_t*>(std::uintptr_t{0x2C});
    set_fs(env);
    std::size_t at = 0;
    while (at < 32768 && (*far_at(at) || *far_at(at + 1)))
        ++at;
    at += 4;  // the two NULs, and the count of strings that follow
    std::string path;
    for (char c; at < 32768 && (c = static_cast<char>(*far_at(at))) != '\0'; ++at)
        path += c;
    return path;
}

// Opens the program file at the place of `data` + at.
file open_at(const void* data, std::size_t at)
{
    const file f = open_read(program_path());
    const std::int64_t offset = static_cast<std::int64_t>(
        reinterpret_cast<std::uintptr_t>(data) - reinterpret_cast<std::uintptr_t>(__farimg_start) +
        reinterpret_cast<std::uintptr_t>(__farimg_file) + at);
    if (f != no_file && !seek(f, offset)) {
        close(f);
        return no_file;
    }
    return f;
}

}  // namespace

bool read_program_data(const void* data, std::size_t at, void* to, std::size_t n)
{
    const file f = open_at(data, at);
    const bool ok = f != no_file && read(f, to, n) == static_cast<std::int64_t>(n);
    close(f);
    return ok;
}

bool read_program_data(const void* data, std::size_t at, far_block& to, std::size_t n)
{
    const file f = open_at(data, at);
    const bool ok = f != no_file && read_far(f, to, 0, n) == static_cast<std::int64_t>(n);
    close(f);
    return ok;
}

namespace sys {

std::int64_t far_transfer(bool write, handle h, std::uint16_t seg, std::uint16_t offset, std::size_t n,
                          std::int64_t pos);

std::int64_t read_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n, std::int64_t pos)
{
    // One transfer stays within the block's 64 KB segment.
    return far_transfer(false, h, segment_of(block), static_cast<std::uint16_t>(at),
                        n > 0xFFFF - at ? 0xFFFF - at : n, pos);
}

std::int64_t write_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n, std::int64_t pos)
{
    return far_transfer(true, h, segment_of(block), static_cast<std::uint16_t>(at),
                        n > 0xFFFF - at ? 0xFFFF - at : n, pos);
}

}  // namespace sys
}  // namespace host
