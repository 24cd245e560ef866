// The block copy, the temporary set file and the replacement of the set file.
#include "rewrite/tempfile.h"

#include "setfile/records.h"
#include "setfile/search.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

namespace {

host::file fdnew = host::no_file;  // the temporary set file
bool made = false;                 // this run created or truncated it, and it has not replaced the set file

constexpr const char* TEMP_NAME = "__temp__._$_";

bool write_all(host::file f, const void* buf, std::size_t n)
{
    return host::write(f, buf, n) == static_cast<std::int64_t>(n);
}

// Entries 0 to put - 1 of the directory copy, 80 bytes each, in one write.
bool write_entries(std::int16_t put)
{
    const std::size_t n = sizeof(LIBRARY_HEADER) * static_cast<std::size_t>(put);
    return host::write_far(fdnew, hlist.bytes(), 0, n) == static_cast<std::int64_t>(n);
}

void close_fdnew()
{
    host::close(fdnew);
    fdnew = host::no_file;
}

// The body copy. Bodies are read from the set file straight into one buffer, those that lie back
// to back in one read, and the buffer goes to the temporary file in one write when it is full:
// few large transfers instead of a read and a write per body. A failure anywhere in it is the
// body copy's failure, with its texts.
struct batch {
    host::far_block buf;
    std::size_t size = 0;     // the buffer's size
    std::size_t largest = 0;  // the largest body
    std::size_t fill = 0;     // bytes in the buffer
    std::int64_t out_at = 0;  // where the buffer goes in the temporary file
    std::int64_t from = 0;    // the read being gathered: from here in the set file,
    std::size_t at = 0;       // into the buffer from here,
    std::size_t len = 0;      // this many bytes
} copy;

// The gathered read: 1 done, 0 failed (reported).
std::int16_t read_pending(host::file fromfd)
{
    if (copy.len == 0) return 1;
    if (!host::seek(fromfd, copy.from)) {
        err(E_SEEK);
        return 0;
    }
    if (host::read_far(fromfd, copy.buf, copy.at, copy.len) != static_cast<std::int64_t>(copy.len)) {
        err(E_CANNOT_WRITE);
        return 0;
    }
    copy.len = 0;
    return 1;
}

// The buffer to the temporary file: 1 done, 0 failed (reported).
std::int16_t write_out(host::file tofd)
{
    if (copy.fill == 0) return 1;
    if (!host::seek(tofd, copy.out_at)) {
        err(E_SEEK);
        return 0;
    }
    if (host::write_far(tofd, copy.buf, 0, copy.fill) != static_cast<std::int64_t>(copy.fill)) {
        err(E_CANNOT_WRITE);
        return 0;
    }
    copy.out_at += static_cast<std::int64_t>(copy.fill);
    copy.fill = 0;
    return 1;
}

// A failure before the replacement: both files closed, the set file as it was.
std::int16_t not_replaced(int error_row)
{
    err(error_row);
    close_fdold();
    close_fdnew();
    return NOT_REPLACED;
}

}  // namespace

std::int16_t copybytes(host::file fromfd, std::int32_t fromloc, host::file tofd, std::int32_t toloc,
                       std::uint16_t howmuch)
{
    // A body outside the file is refused where its seek fails, after the bodies before it.
    if (fromloc < 0) {
        if (read_pending(fromfd) && write_out(tofd)) err(E_SEEK);
        return 0;
    }
    if (!copy.buf) {
        copy.buf = host::alloc_far(copy.size, false);
        if (!copy.buf && copy.size > copy.largest) {
            copy.size = copy.largest;  // as little as one body at a time, where memory is short
            copy.buf = host::alloc_far(copy.size, false);
        }
        if (!copy.buf) {
            err(E_NO_MEMORY);
            return 0;
        }
    }
    if (howmuch == 0) return 1;
    if (copy.fill + howmuch > copy.size && (!read_pending(fromfd) || !write_out(tofd))) return 0;
    if (copy.fill == 0) copy.out_at = toloc;
    if (copy.len > 0 && copy.from + static_cast<std::int64_t>(copy.len) == fromloc) {
        copy.len += howmuch;  // back to back with the body before: one read fetches both
    } else {
        if (!read_pending(fromfd)) return 0;
        copy.from = fromloc;
        copy.at = copy.fill;
        copy.len = howmuch;
    }
    copy.fill += howmuch;
    return 1;
}

std::string temp_path(const std::string& sdir)
{
    std::string temp = sdir;
    const std::size_t n = temp.size();
    if (n >= 2 && temp[n - 2] == '\\') temp.pop_back();
    return temp + TEMP_NAME;
}

std::int32_t copy_old(std::string& temp, std::int16_t put, std::int16_t additional)
{
    temp = temp_path(temp);
    fdnew = host::open_rw_create(temp);
    if (fdnew == host::no_file) {
        err(E_CANNOT_OPEN, {temp});
        return TEMP_NOT_OPENED;
    }
    made = true;
    host::clear_readonly(temp);
    if (!write_all(fdnew, &version, 2) || !write_all(fdnew, &put, 2) || !write_entries(put)) {
        err(E_CANNOT_WRITE);
        return TEMP_NOT_WRITTEN;
    }
    // The directory size in 32 bits: every directory the search accepts is rewritten correctly.
    std::int32_t eofptr = 4 + 80 * static_cast<std::int32_t>(put);
    copy = batch{};
    std::size_t total = 0;
    for (std::int16_t i = 0; i < additional; ++i) {
        const std::size_t len = body_length(hlist.get(static_cast<std::size_t>(i)));
        total += len;
        copy.largest = len > copy.largest ? len : copy.largest;
    }
    copy.size = total < host::copy_buffer_bytes() ? total : host::copy_buffer_bytes();
    copy.size = copy.size > copy.largest ? copy.size : copy.largest;
    for (std::int16_t i = 0; i < additional; ++i) {
        LIBRARY_HEADER e = hlist.get(static_cast<std::size_t>(i));
        if (!copybytes(fdold, e.drvaddr, fdnew, eofptr, body_length(e))) {
            copy = batch{};
            err(E_CANNOT_WRITE);
            return TEMP_NOT_WRITTEN;
        }
        e.drvaddr = eofptr;
        hlist.put(static_cast<std::size_t>(i), e);
        eofptr += body_length(e);
    }
    const bool done = read_pending(fdold) && write_out(fdnew);
    copy = batch{};
    if (!done) {
        err(E_CANNOT_WRITE);
        return TEMP_NOT_WRITTEN;
    }
    return eofptr;
}

bool append_body(std::int32_t at, const host::far_block& body, std::uint16_t n)
{
    return host::seek(fdnew, at) && host::write_far(fdnew, body, 0, n) == n;
}

std::int16_t new_headers(const std::string& lname, const std::string& temp, std::int16_t put)
{
    // A directory written anywhere but at offset 4 would corrupt the new file, so a failed
    // seek is a failed write.
    if (!host::seek(fdnew, 4) || !write_entries(put)) {
        return not_replaced(E_CANNOT_WRITE);
    }
    // A read-only set file is refused where its removal would fail. Otherwise the new file takes
    // its owner and mode, and reaches stable storage before it takes the set file's place in one
    // atomic step, so that the set file is the old or the new one at every instant.
    if (host::is_readonly(lname)) {
        return not_replaced(E_CANNOT_RENAME);
    }
    host::adopt_attributes(fdnew, lname);
    if (!host::flush(fdnew)) {
        return not_replaced(E_CANNOT_WRITE);
    }
    close_fdold();
    close_fdnew();
    if (!host::replace(temp, lname)) {
        err(E_CANNOT_RENAME);
        return NOT_REPLACED;
    }
    made = false;
    return REPLACED;
}

void discard_temp(const std::string& temp)
{
    if (fdnew != host::no_file) close_fdnew();
    // Only the file this run made: whatever else stands under the name (a read-only leftover,
    // a planted link) is left as it is.
    if (made) host::remove(temp);
    made = false;
    close_fdold();
}

void reset_rewrite()
{
    if (fdnew != host::no_file) close_fdnew();
    made = false;
}

}  // namespace vordant
