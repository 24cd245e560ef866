// Far blocks on MS-DOS: blocks of conventional memory from function 48h, reached through FS and ES;
// and where the carried images lie in the program file.
#include <string>

#include "host/dos_int21.h"
#include "host/system.h"

namespace host::sys {
namespace {

std::uint16_t segment_of(std::uintptr_t block) { return static_cast<std::uint16_t>(block); }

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

// One block, and no more than one DOS read or write moves at a time (its count is 16 bits).
std::size_t copy_buffer_bytes() { return 65535; }

std::uintptr_t alloc_far(std::size_t bytes, bool zeroed)
{
    if (bytes > 65536) return 0;
    dos::regs r;
    r.ax = 0x4800;
    r.bx = static_cast<std::uint16_t>(bytes ? (bytes + 15) / 16 : 1);
    r = dos::int21(r);
    if (r.carry) return 0;
    if (zeroed) {
        // Four bytes a step: the block is whole paragraphs, so the last step stays inside it.
        std::uint32_t to = 0;
        std::size_t steps = (bytes + 3) / 4;
        asm volatile("push %%es\n\tmov %[seg], %%es\n\trep stosl %%eax, %%es:(%%edi)\n\tpop %%es"
                     : "+D"(to), "+c"(steps)
                     : [seg] "r"(r.ax), "a"(0)
                     : "memory");
    }
    return r.ax;
}

void free_far(std::uintptr_t block)
{
    dos::regs r;
    r.ax = 0x4900;
    dos::int21_with_es(r, segment_of(block));
}

void far_load(std::uintptr_t block, std::size_t at, void* to, std::size_t n)
{
    move<false>(0, segment_of(block), near_address(to), at, n);
}

void far_store(std::uintptr_t block, std::size_t at, const void* from, std::size_t n)
{
    move<true>(segment_of(block), own_segment(), at, near_address(from), n);
}

void far_move(std::uintptr_t block, std::size_t to, std::size_t from, std::size_t n)
{
    move<true>(segment_of(block), segment_of(block), to, from, n);  // forward: `to` is below `from`
}

// Words read through FS, which names the block for the whole pass: one load each, no copy. Where
// every key folds its first word alike (the managers' names begin with four letters), one OR and
// a compare for each key turn almost every record away.
std::size_t far_find(std::uintptr_t block, std::size_t first, std::size_t end, std::size_t stride,
                     const far_key* keys, std::size_t key_count)
{
    using far_word = const std::uint32_t __attribute__((address_space(257)));  // FS-relative
    asm volatile("mov %0, %%fs" : : "r"(segment_of(block)) : "memory");
    const auto matches = [&](std::uintptr_t at) {
        const std::uint32_t w0 = *reinterpret_cast<far_word*>(at);
        for (std::size_t k = 0; k < key_count; ++k)
            if ((w0 | keys[k].fold[0]) == keys[k].bytes[0] &&
                (*reinterpret_cast<far_word*>(at + 4) | keys[k].fold[1]) == keys[k].bytes[1])
                return true;
        return false;
    };
    std::uintptr_t at = first * stride;
    if (key_count == 2 && keys[0].fold[0] == keys[1].fold[0]) {
        const std::uint32_t fold = keys[0].fold[0], a = keys[0].bytes[0], b = keys[1].bytes[0];
        for (std::size_t i = first; i < end; ++i, at += stride) {
            const std::uint32_t w0 = *reinterpret_cast<far_word*>(at) | fold;
            if ((w0 == a || w0 == b) && matches(at)) return i;
        }
        return end;
    }
    for (std::size_t i = first; i < end; ++i, at += stride)
        if (matches(at)) return i;
    return end;
}

void far_lengths(std::uintptr_t block, std::size_t at, std::size_t count, std::size_t stride,
                 std::uint16_t bias, std::size_t& total, std::size_t& largest)
{
    using far_half = const std::uint16_t __attribute__((address_space(257)));
    asm volatile("mov %0, %%fs" : : "r"(segment_of(block)) : "memory");
    std::size_t sum = 0, most = 0;
    for (std::size_t i = 0; i < count; ++i, at += stride) {
        const std::size_t len = static_cast<std::uint16_t>(*reinterpret_cast<far_half*>(at) - bias);
        sum += len;
        most = len > most ? len : most;
    }
    total = sum;
    largest = most;
}

std::size_t far_chain(std::uintptr_t block, std::size_t at, std::size_t count, std::size_t stride,
                      std::size_t length_at, std::uint16_t bias, far_run& run)
{
    using far_word = std::uint32_t __attribute__((address_space(257)));
    using far_half = const std::uint16_t __attribute__((address_space(257)));
    asm volatile("mov %0, %%fs" : : "r"(segment_of(block)) : "memory");
    // In registers for the pass: the run's end lies a fixed distance past where it goes.
    const std::uint32_t ahead = run.end - run.to;
    std::uint32_t room = run.room, to = run.to;
    std::size_t i = 0;
    for (; i < count; ++i, at += stride) {
        if (*reinterpret_cast<far_word*>(at) != to + ahead) break;
        const std::uint32_t len =
            static_cast<std::uint16_t>(*reinterpret_cast<far_half*>(at + length_at) - bias);
        if (len > room) break;
        *reinterpret_cast<far_word*>(at) = to;
        room -= len;
        to += len;
    }
    run = {to + ahead, room, to};
    return i;
}

// The carried images lie in the program file behind the part that DOS loads (cmake/msdos.ld):
// the linker gives where their section starts in memory's numbering and in the file.
extern "C" char __farimg_start[], __farimg_file[];

bool program_data_place(const void* data, std::string& file, std::int64_t& offset)
{
    char path[128];
    dos::program_path(path, sizeof path);
    file = path;
    offset = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(data) -
                                       reinterpret_cast<std::uintptr_t>(__farimg_start) +
                                       reinterpret_cast<std::uintptr_t>(__farimg_file));
    return true;
}

}  // namespace host::sys
