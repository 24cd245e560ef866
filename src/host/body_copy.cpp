// The body copy's plan, the same on every host: the buffer, the steps gathered back to back, and
// the batches they run in (run() is with the table of open files, in host/core.cpp).
#include "host/host.h"

namespace host {

body_copy::body_copy(file& from, file& to, std::size_t total, std::size_t largest)
    : from_(from), to_(to), largest_(largest)
{
    size_ = total < copy_buffer_bytes() ? total : copy_buffer_bytes();
    size_ = size_ > largest ? size_ : largest;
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

// The planning runs once or twice for every body: inlined into add, it spares a slow 386 the
// calls' pushes and pops.
[[gnu::always_inline]] inline bool body_copy::plan(std::int32_t pos, std::uint32_t at, std::uint32_t len)
{
    steps_[planned_++] = {pos, at, len};
    return planned_ < sizeof steps_ / sizeof steps_[0] || run();
}

[[gnu::always_inline]] inline bool body_copy::plan_read()
{
    if (len_ == 0) return true;
    const std::uint32_t n = len_;
    len_ = 0;
    return plan(from_at_, into_, n);
}

[[gnu::always_inline]] inline bool body_copy::plan_write()
{
    if (!plan_read()) return false;
    if (fill_ == 0) return true;
    const auto n = static_cast<std::uint32_t>(fill_);
    fill_ = 0;
    out_at_ += static_cast<std::int32_t>(n);
    return plan(out_at_ - static_cast<std::int32_t>(n), step::write, n);
}

body_copy::result body_copy::finish() { return plan_write() && run() ? result::done : result::failed; }

body_copy::result body_copy::add(std::int32_t at, std::int32_t to, std::uint16_t n, std::int32_t limit)
{
    // A body outside the source is refused where its seek or its read would fail, after the
    // bodies before it. Behind this check no offset can overflow: each is at most the end of a
    // body within the source, or of one in the destination, which holds at most 819 bodies below
    // 64 KB.
    if (at < 0 || (n > 0 && at > limit - n)) {
        if (finish() != result::done) return result::failed;
        return at < 0 ? result::negative : result::outside;
    }
    if (!buf_ && !buffer()) {
        why_ = {reason::kind::no_memory};
        return result::no_memory;
    }
    // The bodies go out back to back; one that does not would start a new buffer. A body that
    // does not fit is split across two fillings, unless the room left is under an eighth of the
    // buffer: then the buffer goes out first, and the body takes one read, not two (a set file
    // of large bodies is copied in one read and one write a body, as a plain copy makes).
    const std::size_t room = size_ - fill_;
    if (fill_ > 0 && (out_at_ + static_cast<std::int32_t>(fill_) != to || (n > room && room < size_ / 8)) &&
        !plan_write())
        return result::failed;
    while (n > 0) {
        if (fill_ == 0) out_at_ = to;
        const std::size_t left = size_ - fill_;
        const auto piece = static_cast<std::uint16_t>(n < left ? n : left);
        if (len_ > 0 && from_at_ + static_cast<std::int32_t>(len_) == at) {
            len_ += piece;  // back to back with what is gathered: one read fetches both
        } else {
            if (!plan_read()) return result::failed;
            from_at_ = at;
            into_ = static_cast<std::uint32_t>(fill_);
            len_ = piece;
        }
        fill_ += piece;
        at += piece;
        to += piece;
        n = static_cast<std::uint16_t>(n - piece);
        if (fill_ == size_ && !plan_write()) return result::failed;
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
