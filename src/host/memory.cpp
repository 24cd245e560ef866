// Far blocks where the program's memory is flat (POSIX, Windows): plain heap blocks, and the
// program's data in memory.
#include <cstdlib>
#include <cstring>

#include "host/system.h"

namespace host::sys {
namespace {

std::uint8_t* at_base(std::uintptr_t block) { return reinterpret_cast<std::uint8_t*>(block); }

}  // namespace

std::size_t copy_buffer_bytes() { return std::size_t{1} << 20; }

std::uintptr_t alloc_far(std::size_t bytes, bool zeroed)
{
    // A request for 0 bytes is raised to 1, so a result of 0 can only mean that the allocation
    // failed.
    void* p = zeroed ? std::calloc(1, bytes ? bytes : 1)
                     : std::malloc(bytes ? bytes : 1);  // an empty block is still a block
    return reinterpret_cast<std::uintptr_t>(p);
}

void free_far(std::uintptr_t block) { std::free(reinterpret_cast<void*>(block)); }

void far_load(std::uintptr_t block, std::size_t at, void* to, std::size_t n)
{
    std::memcpy(to, at_base(block) + at, n);
}

void far_store(std::uintptr_t block, std::size_t at, const void* from, std::size_t n)
{
    std::memcpy(at_base(block) + at, from, n);
}

void far_move(std::uintptr_t block, std::size_t to, std::size_t from, std::size_t n)
{
    // The two ranges may overlap, as when entries shift within one block, so memcpy would not do
    // here.
    std::memmove(at_base(block) + to, at_base(block) + from, n);
}

// Goes through entries by index, not byte offset, and returns the lowest index that matches any
// key, or `end` when none does. The fold bits are set in the entry only, so a key's bytes must
// already carry them: with fold 0x20, an entry byte 0x41 becomes 0x61 and matches a key byte 0x61.
std::size_t far_find(std::uintptr_t block, std::size_t first, std::size_t end, std::size_t stride,
                     const far_key* keys, std::size_t key_count)
{
    for (std::size_t i = first; i < end; ++i) {
        std::uint32_t w[2];
        // Copied out, since an entry at any stride may not be aligned for a 32-bit read.
        std::memcpy(w, at_base(block) + i * stride, sizeof w);
        for (std::size_t k = 0; k < key_count; ++k)
            if ((w[0] | keys[k].fold[0]) == keys[k].bytes[0] && (w[1] | keys[k].fold[1]) == keys[k].bytes[1])
                return i;
    }
    return end;
}

void far_lengths(std::uintptr_t block, std::size_t at, std::size_t count, std::size_t stride,
                 std::uint16_t bias, std::size_t& total, std::size_t& largest)
{
    std::size_t sum = 0, most = 0;
    for (std::size_t i = 0; i < count; ++i, at += stride) {
        std::uint16_t w;
        std::memcpy(&w, at_base(block) + at, sizeof w);
        // The subtraction is done in int; the cast wraps it to 16 bits, so w = 5 with bias 7 gives
        // 65534 and not a huge size_t.
        const std::size_t len = static_cast<std::uint16_t>(w - bias);
        sum += len;
        most = len > most ? len : most;
    }
    total = sum;
    largest = most;
}

// Rewrites the offsets of entries that follow on from one another, and returns how many it took.
// With end 100, room 50 and to 10, an entry at offset 100 of length 30 gets offset 10, leaving end
// 130, room 20 and to 40; a next one of length 25 stops the run.
std::size_t far_chain(std::uintptr_t block, std::size_t at, std::size_t count, std::size_t stride,
                      std::size_t length_at, std::uint16_t bias, far_run& run)
{
    std::size_t i = 0;
    for (; i < count; ++i, at += stride) {
        std::uint32_t offset;
        std::uint16_t w;
        std::memcpy(&offset, at_base(block) + at, sizeof offset);
        std::memcpy(&w, at_base(block) + at + length_at, sizeof w);
        const std::uint32_t len = static_cast<std::uint16_t>(w - bias);
        // Tested before anything is written, so the entry that stops the run stays unchanged and
        // room cannot wrap below zero.
        if (offset != run.end || len > run.room) break;
        std::memcpy(at_base(block) + at, &run.to, sizeof run.to);
        run.end += len;
        run.room -= len;
        run.to += len;
    }
    return i;
}

std::int64_t read_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n, std::int64_t pos)
{
    // The block is ordinary memory, so the read goes straight into it, and read_at's result is
    // passed on as it is.
    return read_at(h, at_base(block) + at, n, pos);
}

std::int64_t write_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n, std::int64_t pos)
{
    return write_at(h, at_base(block) + at, n, pos);
}

// Always false, with both outputs left untouched.
bool program_data_place(const void*, std::string&, std::int64_t&) { return false; }

}  // namespace host::sys
