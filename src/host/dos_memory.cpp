// Far blocks on MS-DOS: blocks of conventional memory from function 48h, reached through FS and ES.
#include <string>

#include "host/dos_int21.h"
#include "host/host.h"
#include "host/seam.h"
#include "host/system.h"

namespace host {
namespace {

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
// through FS and writing through ES (which is DS unless `es` says otherwise). A loop through a far
// pointer takes five to seven instructions a byte, and the directory's entries go in and out of
// their block one at a time: hundreds of thousands of bytes for a large directory.
template <bool set_es>
void move(std::uint16_t es, std::uint16_t fs, std::uint32_t to, std::uint32_t from, std::size_t n)
{
    asm volatile(
        ".if %c[set_es]\n\t"
        "push %%es\n\t"
        "mov %[es], %%es\n\t"
        ".endif\n\t"
        "mov %[fs], %%fs\n\t"
        "mov %%ecx, %%edx\n\t"
        "shrl $2, %%ecx\n\t"
        "rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
        "andl $3, %%edx\n\t"
        "movl %%edx, %%ecx\n\t"
        "rep movsb %%fs:(%%esi), %%es:(%%edi)\n\t"
        ".if %c[set_es]\n\t"
        "pop %%es\n\t"
        ".endif"
        : "+D"(to), "+S"(from), "+c"(n)
        : [es] "r"(es), [fs] "r"(fs), [set_es] "i"(set_es)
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
    move<false>(0, segment_of(b.base()), near_address(to), at, n);
}

void far_store(far_block& b, std::size_t at, const void* from, std::size_t n)
{
    move<true>(segment_of(b.base()), own_segment(), at, near_address(from), n);
}

// The carried images lie in the program file behind the part that DOS loads (cmake/msdos.ld):
// the linker gives where their section starts in memory's numbering and in the file.
extern "C" char __farimg_start[], __farimg_file[];

namespace {

// The program file's path: behind the environment strings, which end with an empty one, and a
// word. Found with the repeated scan, not byte by byte.
std::string program_path()
{
    const std::uint16_t env = *reinterpret_cast<const volatile std::uint16_t*>(std::uintptr_t{0x2C});
    std::uint32_t at = 0;
    std::size_t left = 32768;
    asm("push %%es\n\t"
        "mov %[env], %%es\n"
        "1:\n\t"
        "scasb %%es:(%%edi), %%al\n\t"
        "je 2f\n\t"
        "repne scasb %%es:(%%edi), %%al\n\t"
        "jecxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "pop %%es"
        : "+D"(at), "+c"(left)
        : [env] "r"(env), "a"(0)
        : "memory", "cc");
    at += 2;  // the count of strings that follow
    // A path has at most 80 characters; what follows it in memory is not looked at.
    char path[128];
    move<false>(0, env, near_address(path), at, sizeof path - 1);
    path[sizeof path - 1] = '\0';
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

}  // namespace host
