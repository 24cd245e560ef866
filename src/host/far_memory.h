// Far memory: blocks for the large data of a run, and the passes over the records in them.
//
// Who owns what: a `far_block` (and a `far_array`, through its block) owns a block of memory and
// gives it back when it goes; it can be moved, never copied. Calling sequence: alloc_far (or
// far_array::allocate), then the loads, stores and passes at offsets inside the block.
// Error handling: only the allocation fails, with an empty block when there is no memory (its
// owner tells it as the reason no_memory); the loads, stores and passes cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// A block of memory for the large data of a run (the directory copy, the bodies being copied).
// It may lie outside the program's own data: on MS-DOS each is a block of conventional memory
// beyond the program's own segments. So it is reached only through the calls below, never
// through a pointer. A block holds at most 65,536 bytes on MS-DOS.
class far_block {
public:
    far_block() = default;
    far_block(far_block&& other) noexcept : base_(other.base_), size_(other.size_) { other.base_ = 0; }
    far_block& operator=(far_block&& other) noexcept;
    far_block(const far_block&) = delete;
    far_block& operator=(const far_block&) = delete;
    ~far_block() { reset(); }
    explicit operator bool() const { return base_ != 0; }
    std::size_t size() const { return size_; }
    std::uintptr_t base() const { return base_; }  // the host's own reference to the block
    void reset();
    static far_block adopt(std::uintptr_t base, std::size_t size);

private:
    std::uintptr_t base_ = 0;
    std::size_t size_ = 0;
};

// A block of `bytes` bytes, zero-filled when asked; an empty block when there is no memory.
[[nodiscard]] far_block alloc_far(std::size_t bytes, bool zeroed);
// Copies n bytes between a block (from offset at) and the program's own memory.
void far_load(const far_block& b, std::size_t at, void* to, std::size_t n);
void far_store(far_block& b, std::size_t at, const void* from, std::size_t n);
// Moves n bytes within a block from offset `from` down to `to` (to <= from), in one copy.
void far_move(far_block& b, std::size_t to, std::size_t from, std::size_t n);
// Eight bytes that far_find looks for at the start of records: a record's first eight bytes
// match where, each ORed with its byte of `fold`, they equal `bytes` (a fold of 0x20 on a
// lower-case letter lets either case match). Both as little-endian words, bytes 0-3 first.
struct far_key {
    std::uint32_t bytes[2];
    std::uint32_t fold[2];
};
// The first record i (first <= i < end; record i at i * stride) that begins with one of the
// keys, or `end` when none does: a pass over a large directory copy without taking each entry
// out of its block.
std::size_t far_find(const far_block& b, std::size_t first, std::size_t end, std::size_t stride,
                     const far_key* keys, std::size_t key_count);
// Records that each name a span of a file: a 32-bit offset at `offset_at`, and a length, the
// 16-bit word at `length_at` less `bias` (in 16 bits). far_lengths gives the sum and the largest
// of the lengths of `count` records from record `first`; far_chain grows a run of spans that lie
// back to back, which takes the next record's span where it begins at `end` and is at most `room`
// long: from record `first` on, before `last`, each record that joins gets the offset `to`, and
// `end` and `to` move on by its length, `room` shrinks by it. It gives the first record that did
// not join, or `last`. One pass over a large directory copy, without taking the fields out.
struct far_run {
    std::uint32_t end;
    std::uint32_t room;
    std::uint32_t to;
};
void far_lengths(const far_block& b, std::size_t first, std::size_t count, std::size_t stride,
                 std::size_t length_at, std::uint16_t bias, std::size_t& total, std::size_t& largest);
std::size_t far_chain(far_block& b, std::size_t first, std::size_t last, std::size_t stride,
                      std::size_t offset_at, std::size_t length_at, std::uint16_t bias, far_run& run);

// An array of fixed-layout records in a far block, element by element.
template <class T>
class far_array {
public:
    explicit operator bool() const { return static_cast<bool>(block_); }
    T get(std::size_t i) const
    {
        T v;
        far_load(block_, i * sizeof(T), &v, sizeof v);
        return v;
    }
    void put(std::size_t i, const T& v) { far_store(block_, i * sizeof(T), &v, sizeof v); }
    const far_block& bytes() const { return block_; }
    far_block& bytes_mut() { return block_; }
    void reset() { block_.reset(); }
    // count records, zero-filled unless asked not to; false when there is no memory.
    bool allocate(std::size_t count, bool zeroed = true)
    {
        block_ = alloc_far(count * sizeof(T), zeroed);
        return static_cast<bool>(block_);
    }

private:
    far_block block_;
};

}  // namespace host
