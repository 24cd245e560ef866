// Our own set file builder and reader, for the example, the benchmarks and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "setfile/records.h"

namespace setbuild {

using vordant::DRIVER_HEADER;
using vordant::LIBRARY_HEADER;
using bytes = std::vector<std::uint8_t>;

struct driver {
    LIBRARY_HEADER entry{};  // drvaddr is set by build_set
    bytes body;
};

inline std::array<char, 8> name8(std::string_view name)
{
    std::array<char, 8> n;
    n.fill(' ');
    std::memcpy(n.data(), name.data(), name.size() < 8 ? name.size() : 8);
    return n;
}

// An ordinary driver, or a manager when `version` is given, with a body of made-up bytes.
inline driver make_driver(std::string_view name, std::size_t body_len, std::uint32_t seed,
                          std::uint16_t version = 0)
{
    driver d;
    d.entry.shortname = name8(name);
    d.entry.date = 0x1A21;
    d.entry.time = 0x6000;
    d.entry.dh.drvsize = static_cast<std::uint16_t>(64 + body_len);
    d.entry.dh.drvtype = 0x0011;
    d.entry.dh.drvrev = 1;
    std::memcpy(d.entry.dh.class_.data(), "Dynamic", 7);
    d.entry.dh.longname[0] = 0x04;
    std::memcpy(d.entry.dh.longname.data() + 2, name.data(), name.size() < 30 ? name.size() : 30);
    d.entry.dh.quildor_version = version;
    d.body.resize(body_len);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : d.body) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return d;
}

// A driver made from a carried image, as the update adds it.
inline driver from_image(const std::uint8_t* image, std::string_view name, std::uint16_t date,
                         std::uint16_t time)
{
    driver d;
    d.entry.shortname = name8(name);
    d.entry.date = date;
    d.entry.time = time;
    std::memcpy(&d.entry.dh, image, sizeof(DRIVER_HEADER));
    d.body.assign(image + 64, image + d.entry.dh.drvsize);
    return d;
}

// Where the bodies go: in `order` (default: directory order), `gap` bytes between them.
struct layout {
    std::vector<std::size_t> order;
    std::size_t gap = 0;
};

inline void put16(bytes& out, std::size_t at, std::uint16_t v) { std::memcpy(out.data() + at, &v, 2); }

inline bytes build_set(const std::vector<driver>& drivers, const layout& how = {})
{
    const std::size_t n = drivers.size();
    bytes out(4 + 80 * n, 0);
    put16(out, 0, vordant::SET_VERSION);
    put16(out, 2, static_cast<std::uint16_t>(n));
    std::vector<std::size_t> order = how.order;
    if (order.empty())
        for (std::size_t i = 0; i < n; ++i)
            order.push_back(i);
    std::vector<LIBRARY_HEADER> entries;
    for (const driver& d : drivers)
        entries.push_back(d.entry);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0) out.insert(out.end(), how.gap, 0xEE);
        const std::size_t i = order[k];
        entries[i].drvaddr = static_cast<std::int32_t>(out.size());
        out.insert(out.end(), drivers[i].body.begin(), drivers[i].body.end());
    }
    if (n > 0) std::memcpy(out.data() + 4, entries.data(), 80 * n);
    return out;
}

// The directory and the bodies of a well-formed set file; nothing when it is not one.
inline std::optional<std::vector<driver>> parse_set(const bytes& file)
{
    if (file.size() < 4) return std::nullopt;
    std::uint16_t ver;
    std::int16_t count;
    std::memcpy(&ver, file.data(), 2);
    std::memcpy(&count, file.data() + 2, 2);
    if (ver != vordant::SET_VERSION || count < 0 || file.size() < 4 + 80 * static_cast<std::size_t>(count))
        return std::nullopt;
    std::vector<driver> drivers(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        std::memcpy(&drivers[i].entry, file.data() + 4 + 80 * i, 80);
        const std::int64_t at = drivers[i].entry.drvaddr;
        const std::size_t len = vordant::body_length(drivers[i].entry);
        if (at < 0 || static_cast<std::size_t>(at) + len > file.size()) return std::nullopt;
        drivers[i].body.assign(file.begin() + at, file.begin() + at + static_cast<std::ptrdiff_t>(len));
    }
    return drivers;
}

}  // namespace setbuild
