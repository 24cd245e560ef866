// Building the new set file in the temporary file and putting it in the set file's place.
#include "rewrite/new_set_file.h"

#include <cstddef>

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

// The entries' fields that the body copy reads and changes, a batch of entries at a time: the
// directory copy lies in far memory, and only these words of each entry go in and out of it.
constexpr std::int16_t field_batch = 32;
constexpr std::size_t drvaddr_at = offsetof(LIBRARY_HEADER, drvaddr);
constexpr std::size_t drvsize_at = offsetof(LIBRARY_HEADER, dh) + offsetof(DRIVER_HEADER, drvsize);

std::int16_t batch_from(std::int16_t i, std::int16_t n)
{
    return n - i < field_batch ? static_cast<std::int16_t>(n - i) : field_batch;
}

}  // namespace

bool new_set_file::copy_bodies(const places& at, std::int16_t n, body_origins origins)
{
    host::far_array<LIBRARY_HEADER>& copy = from_.directory();
    constexpr std::size_t stride = sizeof(LIBRARY_HEADER);
    std::uint32_t addr[field_batch], size[field_batch];
    std::size_t total = 0, largest = 0;
    for (std::int16_t i = 0; i < n; i = static_cast<std::int16_t>(i + field_batch)) {
        const std::int16_t k = batch_from(i, n);
        host::far_gather(copy.bytes(), static_cast<std::size_t>(i), static_cast<std::size_t>(k), stride,
                         drvsize_at, size);
        for (std::int16_t j = 0; j < k; ++j) {
            const std::size_t len = body_length_of(static_cast<std::uint16_t>(size[j]));
            total += len;
            largest = len > largest ? len : largest;
        }
    }
    host::body_copy bodies(from_.contents(), temp_.contents(), total, largest);
    // Nothing is read past the set file's end, nor past what a body may reach (the rule that the
    // listing and the extraction follow too: setfile/integrity.h).
    const std::int64_t length = from_.length();
    const std::int32_t limit =
        length >= 0 && length < body_reach ? static_cast<std::int32_t>(length) : body_reach;
    const bool from_files = origins.origin && *origins.origin;
    for (std::int16_t i = 0; i < n; i = static_cast<std::int16_t>(i + field_batch)) {
        const std::int16_t k = batch_from(i, n);
        const auto first = static_cast<std::size_t>(i);
        host::far_gather(copy.bytes(), first, static_cast<std::size_t>(k), stride, drvsize_at, size);
        host::far_gather(copy.bytes(), first, static_cast<std::size_t>(k), stride, drvaddr_at, addr);
        for (std::int16_t j = 0; j < k; ++j) {
            const std::uint16_t len = body_length_of(static_cast<std::uint16_t>(size[j]));
            const std::uint16_t origin = from_files ? origins.origin->get(first + static_cast<std::size_t>(j))
                                                    : directory_plan::own_body;
            const host::body_copy::result r =
                origin == directory_plan::own_body
                    ? bodies.add(static_cast<std::int32_t>(addr[j]), end_, len, limit)
                    : bodies.add_block(origins.files[origin - 1].bytes, sizeof(DRIVER_HEADER), end_, len);
            if (r != host::body_copy::result::done)
                return fail(failure::step::copy, at.set_file, bodies.failure(), met_by(r));
            addr[j] = static_cast<std::uint32_t>(end_);
            end_ += len;
        }
        host::far_scatter(copy.bytes_mut(), first, static_cast<std::size_t>(k), stride, drvaddr_at, addr);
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
    from_.close();
    // Only over the very file that was read: a set file that another program changed meanwhile
    // stays as that program left it.
    if (!temp_.replace(at.target, from_.identity()))
        return fail(failure::step::replace, at.set_file, temp_.failure());
    return true;
}

}  // namespace vordant
