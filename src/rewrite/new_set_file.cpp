// Building the new set file in the temporary file and putting it in the set file's place.
#include "rewrite/new_set_file.h"

#include "text/print.h"
#include "text/tables.h"

namespace vordant {

namespace {

// The body copy. Bodies are read from the set file straight into one buffer, those that lie back
// to back in one read, and the buffer goes to the temporary file in one write when it is full:
// few large transfers instead of a read and a write per body. A failure anywhere in it is the
// body copy's failure, with its texts.
class body_copy {
public:
    body_copy(host::file& to, std::size_t size, std::size_t largest) : to_(to), size_(size), largest_(largest)
    {
    }
    // Moves n bytes from `at` of the file `from` to `to` of the new one, gathered with the bodies
    // before and after. False when it failed (reported).
    bool add(host::file& from, std::int32_t at, std::int32_t to, std::uint16_t n);
    // The same from a file that is closed once this returns: its read is not gathered.
    bool add_now(host::file& from, std::int32_t at, std::int32_t to, std::uint16_t n)
    {
        return add(from, at, to, n) && read_pending();
    }
    // The gathered read and the buffer written out.
    bool finish() { return read_pending() && write_out(); }

private:
    bool read_pending();
    bool write_out();

    host::file& to_;
    host::far_block buf_;
    std::size_t size_;            // the buffer's size
    std::size_t largest_;         // the largest body
    std::size_t fill_ = 0;        // bytes in the buffer
    std::int64_t out_at_ = 0;     // where the buffer goes in the temporary file
    host::file* from_ = nullptr;  // the read being gathered: from this file,
    std::int64_t from_at_ = 0;    // from here in it,
    std::size_t into_ = 0;        // into the buffer from here,
    std::size_t len_ = 0;         // this many bytes
};

bool body_copy::read_pending()
{
    if (len_ == 0) return true;
    if (!from_->seek(from_at_)) {
        err(E_SEEK);
        return false;
    }
    if (from_->read_far(buf_, into_, len_) != static_cast<std::int64_t>(len_)) {
        err(E_CANNOT_WRITE);
        return false;
    }
    len_ = 0;
    return true;
}

bool body_copy::write_out()
{
    if (fill_ == 0) return true;
    if (!to_.seek(out_at_)) {
        err(E_SEEK);
        return false;
    }
    if (to_.write_far(buf_, 0, fill_) != static_cast<std::int64_t>(fill_)) {
        err(E_CANNOT_WRITE);
        return false;
    }
    out_at_ += static_cast<std::int64_t>(fill_);
    fill_ = 0;
    return true;
}

bool body_copy::add(host::file& from, std::int32_t at, std::int32_t to, std::uint16_t n)
{
    // A body outside the file is refused where its seek fails, after the bodies before it.
    if (at < 0) {
        if (finish()) err(E_SEEK);
        return false;
    }
    if (!buf_) {
        buf_ = host::alloc_far(size_, false);
        if (!buf_ && size_ > largest_) {
            size_ = largest_;  // as little as one body at a time, where memory is short
            buf_ = host::alloc_far(size_, false);
        }
        if (!buf_) {
            err(E_NO_MEMORY);
            return false;
        }
    }
    if (n == 0) return true;
    if (fill_ + n > size_ && !finish()) return false;
    if (fill_ == 0) out_at_ = to;
    if (len_ > 0 && from_ == &from && from_at_ + static_cast<std::int64_t>(len_) == at) {
        len_ += n;  // back to back with the body before: one read fetches both
    } else {
        if (!read_pending()) return false;
        from_ = &from;
        from_at_ = at;
        into_ = fill_;
        len_ = n;
    }
    fill_ += n;
    return true;
}

}  // namespace

bool new_set_file::write_directory()
{
    const std::size_t n = sizeof(LIBRARY_HEADER) * static_cast<std::size_t>(count_);
    return temp_.contents().write_far(from_.directory().bytes(), 0, n) == static_cast<std::int64_t>(n);
}

bool new_set_file::create(const places& at, std::int16_t count)
{
    temp_ = host::temporary_file::create(at.temporary_found);
    if (!temp_) {
        err(E_CANNOT_OPEN, {at.temporary});
        return false;
    }
    count_ = count;
    const std::uint16_t version = from_.version();
    host::file& out = temp_.contents();
    if (out.write(&version, 2) != 2 || out.write(&count_, 2) != 2 || !write_directory()) {
        err(E_CANNOT_WRITE);
        return false;
    }
    // The directory's size in 32 bits: every directory the search accepts is rewritten correctly.
    end_ = 4 + 80 * static_cast<std::int32_t>(count);
    return true;
}

bool new_set_file::copy_bodies(std::int16_t n, body_origins origins)
{
    host::far_array<LIBRARY_HEADER>& copy = from_.directory();
    std::size_t total = 0, largest = 0;
    for (std::int16_t i = 0; i < n; ++i) {
        const std::size_t len = body_length(copy.get(static_cast<std::size_t>(i)));
        total += len;
        largest = len > largest ? len : largest;
    }
    std::size_t size = total < host::copy_buffer_bytes() ? total : host::copy_buffer_bytes();
    size = size > largest ? size : largest;
    body_copy bodies(temp_.contents(), size, largest);
    for (std::int16_t i = 0; i < n; ++i) {
        LIBRARY_HEADER e = copy.get(static_cast<std::size_t>(i));
        const std::uint16_t origin = origins.origin ? origins.origin->get(static_cast<std::size_t>(i)) : 0;
        bool copied;
        if (origin == 0) {
            copied = bodies.add(from_.contents(), e.drvaddr, end_, body_length(e));
        } else {
            // A driver file's body, behind its header.
            host::file driver = host::open_read(origins.files[origin - 1].path);
            copied = driver && bodies.add_now(driver, sizeof(DRIVER_HEADER), end_, body_length(e));
        }
        if (!copied) {
            err(E_CANNOT_WRITE);
            return false;
        }
        e.drvaddr = end_;
        copy.put(static_cast<std::size_t>(i), e);
        end_ += body_length(e);
    }
    if (!bodies.finish()) {
        err(E_CANNOT_WRITE);
        return false;
    }
    return true;
}

bool new_set_file::append_body(const host::far_block& body, std::uint16_t n)
{
    host::file& out = temp_.contents();
    if (!out.seek(end_) || out.write_far(body, 0, n) != n) return false;
    end_ += n;
    return true;
}

bool new_set_file::commit(const places& at)
{
    // A directory written anywhere but at offset 4 would corrupt the new file, so a failed seek
    // is a failed write.
    if (!temp_.contents().seek(4) || !write_directory()) {
        err(E_CANNOT_WRITE);
        return false;
    }
    // A read-only set file is refused where its removal would fail. Otherwise the new file takes
    // its owner and mode, and reaches stable storage before it takes the set file's place in one
    // atomic step, so that the set file is the old or the new one at every instant.
    if (host::is_readonly(at.target)) {
        err(E_CANNOT_RENAME);
        return false;
    }
    temp_.adopt_attributes(at.target);
    if (!temp_.contents().flush()) {
        err(E_CANNOT_WRITE);
        return false;
    }
    from_.close();
    if (!temp_.replace(at.target)) {
        err(E_CANNOT_RENAME);
        return false;
    }
    return true;
}

}  // namespace vordant
