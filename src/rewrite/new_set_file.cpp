// Building the new set file in the temporary file and putting it in the set file's place.
#include "rewrite/new_set_file.h"

#include <cstddef>

#include "setfile/plan.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

namespace {

// The body copy. It plans the reads and writes first and runs them in batches, back to back:
// bodies are read from the set file straight into one buffer, those that lie back to back in one
// read, and the buffer goes to the temporary file in one write each time it is full, a body that
// does not fit split across two fillings. So a packed set file is copied in as few transfers as
// a plain copy makes. A failure anywhere in it is the body copy's failure, with its texts.
class body_copy {
public:
    body_copy(host::file& from, host::file& to, std::size_t size, std::size_t largest)
        : from_(from), to_(to), size_(size), largest_(largest)
    {
    }
    // Moves n bytes from `at` of the set file to `to` of the new one; a body that lies outside
    // the `length` bytes of the set file is refused before it is planned. False when it failed
    // (reported).
    bool add(std::int32_t at, std::int32_t to, std::uint16_t n, std::int64_t length);
    // The same from a block in memory, from its offset `at`: written at once.
    bool add_block(const host::far_block& from, std::size_t at, std::int32_t to, std::uint16_t n);
    // Every planned step run, and the buffer written out.
    bool finish() { return plan_write() && run(); }

private:
    bool buffer();
    bool plan(std::int32_t pos, std::uint32_t at, std::uint32_t len);
    bool plan_read();
    bool plan_write();
    bool run();

    host::file& from_;
    host::file& to_;
    host::far_block buf_;
    std::size_t size_;           // the buffer's size
    std::size_t largest_;        // the largest body
    std::size_t fill_ = 0;       // bytes of the buffer planned
    std::int32_t out_at_ = 0;    // where the buffer goes in the temporary file
    std::int32_t from_at_ = 0;   // the read being gathered: from here in the set file,
    std::uint32_t into_ = 0;     // into the buffer from here,
    std::uint32_t len_ = 0;      // this many bytes
    host::copy_step steps_[32];  // the planned steps not yet run
    std::size_t planned_ = 0;
};

bool body_copy::buffer()
{
    if (buf_) return true;
    buf_ = host::alloc_far(size_, false);
    if (!buf_ && size_ > largest_) {
        size_ = largest_;  // as little as one body at a time, where memory is short
        buf_ = host::alloc_far(size_, false);
    }
    if (!buf_) err(E_NO_MEMORY);
    return static_cast<bool>(buf_);
}

bool body_copy::run()
{
    if (planned_ == 0) return true;
    const bool done = host::run_copy(from_, to_, buf_, steps_, planned_);
    planned_ = 0;
    if (!done) err(E_CANNOT_WRITE);
    return done;
}

bool body_copy::plan(std::int32_t pos, std::uint32_t at, std::uint32_t len)
{
    steps_[planned_++] = {pos, at, len};
    return planned_ < sizeof steps_ / sizeof steps_[0] || run();
}

bool body_copy::plan_read()
{
    if (len_ == 0) return true;
    const std::uint32_t n = len_;
    len_ = 0;
    return plan(from_at_, into_, n);
}

bool body_copy::plan_write()
{
    if (!plan_read()) return false;
    if (fill_ == 0) return true;
    const auto n = static_cast<std::uint32_t>(fill_);
    fill_ = 0;
    out_at_ += static_cast<std::int32_t>(n);
    return plan(out_at_ - static_cast<std::int32_t>(n), host::copy_step::write, n);
}

bool body_copy::add(std::int32_t at, std::int32_t to, std::uint16_t n, std::int64_t length)
{
    // A body outside the file is refused where its seek would fail, after the bodies before it.
    if (at < 0) {
        if (finish()) err(E_SEEK);
        return false;
    }
    // One that runs past the file's end, or past what a drvaddr can address, where its read
    // would fall short. Behind this check no offset of the copy can overflow: each is at most
    // the end of a body that lies within the file, or of one in the new set file, which holds
    // at most 819 bodies below 64 KB.
    const std::int32_t limit =
        length >= 0 && length < 0x7FFFFFFF ? static_cast<std::int32_t>(length) : 0x7FFFFFFF;
    if (n > 0 && at > limit - n) {
        if (finish()) err(E_CANNOT_WRITE);
        return false;
    }
    if (!buffer()) return false;
    // The bodies go out back to back; one that does not would start a new buffer.
    if (fill_ > 0 && out_at_ + static_cast<std::int32_t>(fill_) != to && !plan_write()) return false;
    while (n > 0) {
        if (fill_ == 0) out_at_ = to;
        const std::size_t room = size_ - fill_;
        const auto piece = static_cast<std::uint16_t>(n < room ? n : room);
        if (len_ > 0 && from_at_ + static_cast<std::int32_t>(len_) == at) {
            len_ += piece;  // back to back with what is gathered: one read fetches both
        } else {
            if (!plan_read()) return false;
            from_at_ = at;
            into_ = static_cast<std::uint32_t>(fill_);
            len_ = piece;
        }
        fill_ += piece;
        at += piece;
        to += piece;
        n = static_cast<std::uint16_t>(n - piece);
        if (fill_ == size_ && !plan_write()) return false;
    }
    return true;
}

bool body_copy::add_block(const host::far_block& from, std::size_t at, std::int32_t to, std::uint16_t n)
{
    // What is planned goes out first, then the block straight to its place.
    if (!plan_write() || !run()) return false;
    if (n > 0 && (!to_.seek(to) || to_.write_far(from, at, n) != n)) {
        err(E_CANNOT_WRITE);
        return false;
    }
    return true;
}

}  // namespace

bool new_set_file::write_directory()
{
    const std::size_t n = sizeof(LIBRARY_HEADER) * static_cast<std::size_t>(count_);
    return temp_.contents().write_far(from_.directory().bytes(), 0, n) == static_cast<std::int64_t>(n);
}

bool new_set_file::fail(failure::step s, const std::string& path)
{
    failed_ = failed_at(s, path);
    return false;
}

bool new_set_file::create(const places& at, std::int16_t count)
{
    temp_ = host::temporary_file::create(at.temporary_found);
    if (!temp_) {
        err(E_CANNOT_OPEN, {at.temporary});
        return fail(failure::step::make, at.temporary);
    }
    count_ = count;
    const std::uint16_t version = from_.version();
    host::file& out = temp_.contents();
    if (out.write(&version, 2) != 2 || out.write(&count_, 2) != 2 || !write_directory()) {
        err(E_CANNOT_WRITE);
        return fail(failure::step::write, at.temporary);
    }
    // The directory's size in 32 bits: every directory the search accepts is rewritten correctly.
    end_ = 4 + 80 * static_cast<std::int32_t>(count);
    temporary_ = &at.temporary;
    return true;
}

namespace {

// The fields of a directory entry that the body copy reads and moves, loaded from the directory
// copy by themselves: an entry is 80 bytes, and of the largest set's 818 only these 10 matter.
constexpr std::size_t drvaddr_at = offsetof(LIBRARY_HEADER, drvaddr);
constexpr std::size_t drvsize_at = offsetof(LIBRARY_HEADER, dh) + offsetof(DRIVER_HEADER, drvsize);
static_assert(drvsize_at == 16);

std::uint16_t body_length_at(const host::far_array<LIBRARY_HEADER>& copy, std::size_t i)
{
    std::uint16_t drvsize;
    host::far_load(copy.bytes(), i * sizeof(LIBRARY_HEADER) + drvsize_at, &drvsize, sizeof drvsize);
    return static_cast<std::uint16_t>(drvsize - 64);
}

}  // namespace

bool new_set_file::copy_bodies(const places& at, std::int16_t n, body_origins origins)
{
    host::far_array<LIBRARY_HEADER>& copy = from_.directory();
    std::size_t total = 0, largest = 0;
    for (std::int16_t i = 0; i < n; ++i) {
        const std::size_t len = body_length_at(copy, static_cast<std::size_t>(i));
        total += len;
        largest = len > largest ? len : largest;
    }
    std::size_t size = total < host::copy_buffer_bytes() ? total : host::copy_buffer_bytes();
    size = size > largest ? size : largest;
    body_copy bodies(from_.contents(), temp_.contents(), size, largest);
    for (std::int16_t i = 0; i < n; ++i) {
        const std::size_t entry = static_cast<std::size_t>(i) * sizeof(LIBRARY_HEADER);
        std::int32_t drvaddr;
        host::far_load(copy.bytes(), entry + drvaddr_at, &drvaddr, sizeof drvaddr);
        const std::uint16_t len = body_length_at(copy, static_cast<std::size_t>(i));
        const std::uint16_t origin = origins.origin && *origins.origin
                                         ? origins.origin->get(static_cast<std::size_t>(i))
                                         : directory_plan::own_body;
        const bool copied =
            origin == directory_plan::own_body
                ? bodies.add(drvaddr, end_, len, from_.length())
                : bodies.add_block(origins.files[origin - 1].bytes, sizeof(DRIVER_HEADER), end_, len);
        if (!copied) {
            err(E_CANNOT_WRITE);
            return fail(failure::step::copy, at.set_file);
        }
        host::far_store(copy.bytes_mut(), entry + drvaddr_at, &end_, sizeof end_);
        end_ += len;
    }
    if (!bodies.finish()) {
        err(E_CANNOT_WRITE);
        return fail(failure::step::copy, at.set_file);
    }
    return true;
}

bool new_set_file::append_body(const host::far_block& body, std::uint16_t n)
{
    host::file& out = temp_.contents();
    if (!out.seek(end_) || out.write_far(body, 0, n) != n) return fail(failure::step::write, *temporary_);
    end_ += n;
    return true;
}

bool new_set_file::commit(const places& at)
{
    // A directory written anywhere but at offset 4 would corrupt the new file, so a failed seek
    // is a failed write.
    if (!temp_.contents().seek(4) || !write_directory()) {
        err(E_CANNOT_WRITE);
        return fail(failure::step::write, at.temporary);
    }
    // A read-only set file is refused where its removal would fail. Otherwise the new file takes
    // its owner and mode, and reaches stable storage before it takes the set file's place in one
    // atomic step, so that the set file is the old or the new one at every instant.
    if (host::is_readonly(at.target)) {
        err(E_CANNOT_RENAME);
        failed_ = {failure::step::replace, &at.set_file, {host::reason::kind::read_only}};
        return false;
    }
    temp_.adopt_attributes(at.target);
    if (!temp_.contents().flush()) {
        err(E_CANNOT_WRITE);
        return fail(failure::step::write, at.temporary);
    }
    from_.close();
    if (!temp_.replace(at.target)) {
        err(E_CANNOT_RENAME);
        return fail(failure::step::replace, at.set_file);
    }
    return true;
}

}  // namespace vordant
