// Building the new set file in the temporary file and putting it in the set file's place.
#include "rewrite/new_set_file.h"

#include <cstddef>

#include "host/body_copy.h"
#include "host/file.h"
#include "host/names.h"
#include "setfile/integrity.h"
#include "setfile/plan.h"

namespace vordant {

bool new_set_file::write_directory()
{
    const std::size_t n = sizeof(LIBRARY_HEADER) * static_cast<std::size_t>(count_);
    return temp_.contents().write_far(from_.directory().bytes(), 0, n) == static_cast<std::int64_t>(n);
}

bool new_set_file::fail(failure::step s, const std::string& path, host::reason why, failure::detail met)
{
    failed_.set(s, path, why, met);
    return false;
}

bool new_set_file::create(const places& at, std::int16_t count)
{
    temp_ = host::temporary_file::create(at.temporary_found);
    if (!temp_) return fail(failure::step::make, at.temporary, temp_.failure());
    count_ = count;
    const std::uint16_t head[2] = {from_.version(), static_cast<std::uint16_t>(count)};
    host::file& out = temp_.contents();
    if (out.write(head, sizeof head) != static_cast<std::int64_t>(sizeof head) || !write_directory())
        return fail(failure::step::write, at.temporary, out.failure());
    // The directory's size in 32 bits: every directory the search accepts is rewritten correctly.
    end_ = 4 + 80 * static_cast<std::int32_t>(count);
    temporary_ = &at.temporary;
    return true;
}

namespace {

// What a body copy that ended before its last body met.
failure::detail met_by(host::body_copy::result r)
{
    switch (r) {
    case host::body_copy::result::no_memory:
        return failure::detail::no_memory;
    case host::body_copy::result::negative:
        return failure::detail::negative_body;
    default:
        return failure::detail::none;
    }
}

// The entries' fields that the body copy reads and changes: the directory copy lies in far
// memory, and only these words of each entry go in and out of it. A body is drvsize less the
// driver's header long (body_length_of).
constexpr std::size_t drvaddr_at = offsetof(LIBRARY_HEADER, drvaddr);
constexpr std::size_t drvsize_at = offsetof(LIBRARY_HEADER, dh) + offsetof(DRIVER_HEADER, drvsize);
constexpr auto header_bytes = static_cast<std::uint16_t>(sizeof(DRIVER_HEADER));

}  // namespace

bool new_set_file::copy_bodies(const places& at, std::int16_t n, body_origins origins)
{
    host::far_array<LIBRARY_HEADER>& copy = from_.directory();
    constexpr std::size_t stride = sizeof(LIBRARY_HEADER);
    const auto count = static_cast<std::size_t>(n > 0 ? n : 0);
    std::size_t total = 0, largest = 0;
    host::far_lengths(copy.bytes(), 0, count, stride, drvsize_at, header_bytes, total, largest);
    host::body_copy bodies(from_.contents(), temp_.contents(), total, largest);
    // Nothing is read past the set file's end, nor past what a body may reach (the rule that the
    // listing and the extraction follow too: setfile/integrity.h).
    const std::int64_t length = from_.length();
    const std::int32_t limit =
        length >= 0 && length < body_reach ? static_cast<std::int32_t>(length) : body_reach;
    const bool from_files = origins.origin && *origins.origin;
    // The bodies that lie back to back in the set file go back to back into the new one too:
    // each such run is added to the copy as one, its entries' addresses moved in one pass. A body
    // joins a run only where it lies within the limit; one that does not is added alone, which
    // refuses it.
    std::size_t foreign = 0;  // from driver files: the next entry whose body comes from one
    for (std::size_t i = 0; i < count;) {
        std::int32_t from;
        std::uint16_t size;
        host::far_load(copy.bytes(), i * stride + drvaddr_at, &from, sizeof from);
        host::far_load(copy.bytes(), i * stride + drvsize_at, &size, sizeof size);
        const std::uint16_t len = body_length_of(size);
        const std::uint16_t origin = from_files ? origins.origin->get(i) : directory_plan::own_body;
        const std::int32_t to = end_;
        std::size_t next = i + 1;
        host::body_copy::result r;
        if (origin != directory_plan::own_body) {
            r = bodies.add_block(origins.files[origin - 1].bytes, sizeof(DRIVER_HEADER), to, len);
            end_ += len;
        } else if (from >= 0 && len <= limit - from) {
            if (from_files && foreign <= i)
                for (foreign = i + 1;
                     foreign < count && origins.origin->get(foreign) == directory_plan::own_body;)
                    ++foreign;
            host::far_run run{static_cast<std::uint32_t>(from) + len,
                              static_cast<std::uint32_t>(limit - from - len),
                              static_cast<std::uint32_t>(to) + len};
            next = host::far_chain(copy.bytes_mut(), next, from_files ? foreign : count, stride, drvaddr_at,
                                   drvsize_at, header_bytes, run);
            end_ = static_cast<std::int32_t>(run.to);
            r = bodies.add(from, to, run.to - static_cast<std::uint32_t>(to), limit);
        } else {
            r = bodies.add(from, to, len, limit);
            end_ += len;
        }
        if (r != host::body_copy::result::done)
            return fail(failure::step::copy, at.set_file, bodies.failure(), met_by(r));
        host::far_store(copy.bytes_mut(), i * stride + drvaddr_at, &to, sizeof to);
        i = next;
    }
    if (bodies.finish() != host::body_copy::result::done)
        return fail(failure::step::copy, at.set_file, bodies.failure());
    return true;
}

bool new_set_file::append_body(const host::far_block& body, std::uint16_t n)
{
    host::file& out = temp_.contents();
    if (!out.seek(end_) || out.write_far(body, 0, n) != n)
        return fail(failure::step::write, *temporary_, out.failure());
    end_ += n;
    return true;
}

bool new_set_file::commit(const places& at)
{
    // A directory written anywhere but at offset 4 would corrupt the new file, so a failed seek
    // is a failed write.
    if (!temp_.contents().seek(4) || !write_directory())
        return fail(failure::step::write, at.temporary, temp_.failure());
    // A read-only set file is refused where its removal would fail. Otherwise the new file takes
    // its owner and mode, and reaches stable storage before it takes the set file's place in one
    // atomic step, so that the set file is the old or the new one at every instant.
    if (host::is_readonly(at.target))
        return fail(failure::step::replace, at.set_file, {host::reason::kind::read_only});
    if (!temp_.adopt_attributes(at.target)) return fail(failure::step::replace, at.set_file, temp_.failure());
    if (!temp_.contents().flush()) return fail(failure::step::write, at.temporary, temp_.failure());
    // Only over the very file that was read: a set file that another program changed meanwhile
    // stays as that program left it.
    if (!temp_.replace(at.target, from_.identity()))
        return fail(failure::step::replace, at.set_file, temp_.failure());
    return true;
}

}  // namespace vordant
