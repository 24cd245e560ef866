// Far blocks on MS-DOS: blocks of conventional memory from function 48h, reached through FS; and
// where the carried images lie in the program file.
#include <string>

#include "host/dos_int21.h"
#include "host/system.h"

namespace host::sys {
namespace {

// Bytes of the segment in FS (address space 257 is FS-relative).
using far_byte = volatile std::uint8_t __attribute__((address_space(257)));

void set_fs(std::uint16_t segment) { asm volatile("mov %0, %%fs" : : "r"(segment) : "memory"); }

far_byte* far_at(std::size_t offset) { return reinterpret_cast<far_byte*>(offset); }

std::uint16_t segment_of(std::uintptr_t block) { return static_cast<std::uint16_t>(block); }

}  // namespace

std::size_t copy_buffer_bytes() { return 65536; }

std::uintptr_t alloc_far(std::size_t bytes, bool zeroed)
{
    if (bytes > 65536) return 0;
    dos::regs r;
    r.ax = 0x4800;
    r.bx = static_cast<std::uint16_t>(bytes ? (bytes + 15) / 16 : 1);
    r = dos::int21(r);
    if (r.carry) return 0;
    if (zeroed) {
        set_fs(r.ax);
        for (std::size_t i = 0; i < bytes; ++i)
            *far_at(i) = 0;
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
    set_fs(segment_of(block));
    auto* out = static_cast<std::uint8_t*>(to);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = *far_at(at + i);
}

void far_store(std::uintptr_t block, std::size_t at, const void* from, std::size_t n)
{
    set_fs(segment_of(block));
    const auto* in = static_cast<const std::uint8_t*>(from);
    for (std::size_t i = 0; i < n; ++i)
        *far_at(at + i) = in[i];
}

// The carried images lie in the program file behind the part that DOS loads (cmake/msdos.ld):
// the linker gives where their section starts in memory's numbering and in the file.
extern "C" char __farimg_start[], __farimg_file[];

bool program_data_place(const void* data, std::string& file, std::int64_t& offset)
{
    char path[80];
    dos::program_path(path, sizeof path);
    file = path;
    offset = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(data) -
                                       reinterpret_cast<std::uintptr_t>(__farimg_start) +
                                       reinterpret_cast<std::uintptr_t>(__farimg_file));
    return true;
}

}  // namespace host::sys
