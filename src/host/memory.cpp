// Far blocks where the program's memory is flat (POSIX, Windows): plain heap blocks.
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/seam.h"
#include "host/system.h"

namespace host {

namespace {

std::uint8_t* at_base(const far_block& b) { return reinterpret_cast<std::uint8_t*>(b.base()); }

}  // namespace

bool read_program_data(const void* data, std::size_t at, void* to, std::size_t n)
{
    std::memcpy(to, static_cast<const std::uint8_t*>(data) + at, n);
    return true;
}

bool read_program_data(const void* data, std::size_t at, far_block& to, std::size_t n)
{
    far_store(to, 0, static_cast<const std::uint8_t*>(data) + at, n);
    return true;
}

std::size_t copy_buffer_bytes() { return std::size_t{1} << 20; }

far_block alloc_far(std::size_t bytes, bool zeroed)
{
    if (seam::fail("alloc")) return {};
    void* p = zeroed ? std::calloc(1, bytes ? bytes : 1)
                     : std::malloc(bytes ? bytes : 1);  // an empty block is still a block
    return far_block::adopt(reinterpret_cast<std::uintptr_t>(p), bytes);
}

void sys::free_far(std::uintptr_t base) { std::free(reinterpret_cast<void*>(base)); }

void far_load(const far_block& b, std::size_t at, void* to, std::size_t n)
{
    std::memcpy(to, at_base(b) + at, n);
}

void far_store(far_block& b, std::size_t at, const void* from, std::size_t n)
{
    std::memcpy(at_base(b) + at, from, n);
}

std::int64_t sys::read_far_at(sys::handle h, std::uintptr_t block, std::size_t at, std::size_t n,
                              std::int64_t pos)
{
    return read_at(h, reinterpret_cast<std::uint8_t*>(block) + at, n, pos);
}

std::int64_t sys::write_far_at(sys::handle h, std::uintptr_t block, std::size_t at, std::size_t n,
                               std::int64_t pos)
{
    return write_at(h, reinterpret_cast<const std::uint8_t*>(block) + at, n, pos);
}

}  // namespace host
