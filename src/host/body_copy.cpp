// The body copy's plan, the same on every host: the buffer, the steps gathered back to back, and
// the batches they run in (run() is with the table of open files, in host/core.cpp).
#include "host/body_copy.h"

namespace host {

body_copy::body_copy(file& from, file& to, std::size_t total, std::size_t largest)
    : from_(from), to_(to), largest_(largest)
{
    size_ = total < copy_buffer_bytes() ? total : copy_buffer_bytes();
    size_ = size_ > largest ? size_ : largest;
    if (size_ == 0) size_ = 1;  // nothing to copy: a buffer all the same, which nothing fills
}

bool body_copy::buffer()
{
    if (buf_) return true;
    // Where memory is short, a smaller buffer: one body at a time, then half as much each time down
    // to 512 bytes (or the largest body, where that is less), a body split across as many fillings
    // as it takes. Slower, and the same bytes.
    const std::size_t floor = largest_ < 512 ? (largest_ ? largest_ : 1) : 512;
    std::size_t want = size_;
    while (!(buf_ = alloc_far(want, false))) {
        if (want <= floor) return false;
        const std::size_t next = want > largest_ ? largest_ : want / 2;
        want = next < floor ? floor : next;
    }
    size_ = want;
    return true;
}

// The planning runs for every run of bodies and every body that lies apart: inlined into add, it
// spares a slow 386 the calls' pushes and pops. The test build keeps one copy of each, as it is
// built for what the code does, not how fast (on MS-DOS for size alone: 590 bytes less).
#ifdef VORDANT_FAULTS
#define HOST_PLANNING inline
#else
#define HOST_PLANNING [[gnu::always_inline]] inline
#endif

HOST_PLANNING bool body_copy::plan(std::int32_t pos, std::uint32_t at, std::uint32_t len, std::int32_t to)
{
    steps_[planned_++] = {pos, at, len, to};
    return planned_ < sizeof steps_ / sizeof steps_[0] || run();
}

HOST_PLANNING bool body_copy::plan_read()
{
    if (len_ == 0) return true;
    const std::uint32_t n = len_;
    len_ = 0;
    return plan(from_at_, into_, n);
}

HOST_PLANNING bool body_copy::plan_write()
{
    if (!plan_read()) return false;
    if (fill_ == 0) return true;
    const auto n = static_cast<std::uint32_t>(fill_);
    fill_ = 0;
    out_at_ += static_cast<std::int32_t>(n);
    return plan(out_at_ - static_cast<std::int32_t>(n), step::write, n);
}

body_copy::result body_copy::finish() { return plan_write() && run() ? result::done : result::failed; }

body_copy::result body_copy::add(std::int32_t at, std::int32_t to, std::uint32_t n, std::int32_t limit)
{
    // What lies outside the source is refused where its seek or its read would fail, after what
    // was added before it. Behind this check no offset can overflow: each is at most the end of a
    // body within the source, or of one in the destination, which holds at most 819 bodies below
    // 64 KB.
    if (at < 0 ||
        (n > 0 && (n > static_cast<std::uint32_t>(limit) || at > limit - static_cast<std::int32_t>(n)))) {
        if (finish() != result::done) return result::failed;
        return at < 0 ? result::negative : result::outside;
    }
    if (!buf_ && !buffer()) {
        why_ = {reason::kind::no_memory};
        return result::no_memory;
    }
    // The bodies go out back to back; what does not would start a new buffer. A run that does
    // not fit is split across two fillings, unless the room left is under an eighth of the
    // buffer: then the buffer goes out first, and the run takes whole fillings from its start (a
    // set file of large bodies is copied in one read and one write a filling, as a plain copy
    // makes).
    if (fill_ > 0) {
        const std::size_t room = size_ - fill_;
        if (out_at_ + static_cast<std::int32_t>(fill_) != to || (n > room && room < size_ / 8)) {
            if (!plan_write()) return result::failed;
        } else {
            const auto piece = static_cast<std::uint32_t>(n < room ? n : room);
            if (len_ > 0 && from_at_ + static_cast<std::int32_t>(len_) == at) {
                len_ += piece;  // back to back with what is gathered: one read fetches both
            } else {
                if (!plan_read()) return result::failed;
                from_at_ = at;
                into_ = static_cast<std::uint32_t>(fill_);
                len_ = piece;
            }
            fill_ += piece;
            at += static_cast<std::int32_t>(piece);
            to += static_cast<std::int32_t>(piece);
            n -= piece;
            if (fill_ == size_ && !plan_write()) return result::failed;
        }
    }
    // Here the buffer is empty, or the run all in it. Its whole fillings are one step.
    if (n >= size_) {
        const auto whole = static_cast<std::uint32_t>(n - n % size_);
        if (!plan(at, step::copy, whole, to)) return result::failed;
        at += static_cast<std::int32_t>(whole);
        to += static_cast<std::int32_t>(whole);
        n -= whole;
    }
    // What is left starts the buffer.
    if (n > 0) {
        out_at_ = to;
        from_at_ = at;
        into_ = 0;
        len_ = n;
        fill_ = n;
    }
    return result::done;
}

body_copy::result body_copy::add_block(const far_block& b, std::size_t at, std::int32_t to, std::uint16_t n)
{
    // What is planned goes out first, then the block straight to its place.
    if (!plan_write() || !run()) return result::failed;
    if (n > 0 && (!to_.seek(to) || to_.write_far(b, at, n) != n)) {
        why_ = to_.failure();
        return result::failed;
    }
    return result::done;
}

}  // namespace host
