// The body copy: the bodies of a set file copied from one file, and from far blocks, into another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/far_memory.h"
#include "host/file.h"
#include "host/reason.h"

namespace host {

// The size of the buffer that bodies are copied through: 1 MiB, or on MS-DOS one 64 KB block.
std::size_t copy_buffer_bytes();

// The copy of bodies from one file, and from blocks of memory, into another: the caller says, in
// order, what goes where, a run of bodies that lie back to back in the source and go back to
// back in the destination at a time; the host plans the transfers and runs them its own best
// way. The buffer's whole fillings of a run are one step, copied in one read and one write a
// filling; what is left of a run, and the bodies that lie apart, are read straight into the
// buffer, those that lie back to back in one read, and the buffer goes out in one write each
// time it is full, a run that does not fit split across two fillings (unless less than an eighth
// of the buffer is left: then it goes out first); so a packed file is copied in as few transfers
// as a plain copy makes. On MS-DOS the planned steps run in one loop with nothing between two
// transfers but the next one's fields.
//
// Calling sequence: body_copy copy(from, to, total, largest); add or add_block for each run or
// body, in the order of the destination; finish. Each gives what ended it; after anything but
// done the copy is over, and what it wrote is the caller's to discard.
//
// Error handling: a result of failed has the reason of the transfer that failed in failure();
// no_memory has the reason no_memory; negative and outside made no host call, and have none.
class body_copy {
public:
    enum class [[nodiscard]] result : std::uint8_t{
        done,
        no_memory,  // not even a buffer of the largest body
        negative,   // a body's offset is negative (what was planned before it has been run)
        outside,    // a body lies past the limit (likewise)
        failed,     // a read or a write failed or fell short
    };
    // `total` bytes will be copied, the largest body `largest` bytes long: the buffer's size.
    body_copy(file& from, file& to, std::size_t total, std::size_t largest);
    // n bytes at `at` of the source to `to` of the destination, a body or a run of them;
    // nothing at or past `limit` is read.
    result add(std::int32_t at, std::int32_t to, std::uint32_t n, std::int32_t limit);
    // n bytes of a block from its offset `at`, to `to` of the destination: written at once.
    result add_block(const far_block& b, std::size_t at, std::int32_t to, std::uint16_t n);
    // Every planned step run, and the buffer written out.
    result finish();
    reason failure() const { return why_; }

    // One planned step: a read of `len` bytes at `pos` of the source into the buffer at `at`;
    // where `at` is `write`, a write of the buffer's first `len` bytes at `pos` of the
    // destination; where `at` is `copy`, `len` bytes from `pos` of the source to `to` of the
    // destination through the buffer, a read and a write for each of its fillings.
    struct step {
        static constexpr std::uint32_t write = 0xFFFFFFFF;
        static constexpr std::uint32_t copy = 0xFFFFFFFE;
        std::int32_t pos;
        std::uint32_t at;
        std::uint32_t len;
        std::int32_t to;
    };

private:
    bool buffer();
    bool plan(std::int32_t pos, std::uint32_t at, std::uint32_t len, std::int32_t to = 0);
    bool plan_read();
    bool plan_write();
    bool run();

    file& from_;
    file& to_;
    far_block buf_;
    std::size_t size_;          // the buffer's size
    std::size_t largest_;       // the largest body
    std::size_t fill_ = 0;      // bytes of the buffer planned
    std::int32_t out_at_ = 0;   // where the buffer goes in the destination
    std::int32_t from_at_ = 0;  // the read being gathered: from here in the source,
    std::uint32_t into_ = 0;    // into the buffer from here,
    std::uint32_t len_ = 0;     // this many bytes
    step steps_[32];            // the planned steps not yet run
    std::size_t planned_ = 0;
    reason why_;
};

}  // namespace host
