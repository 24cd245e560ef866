// Cutting a name after a number of characters: code points of UTF-8 where names are UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the well-formed UTF-8 sequence at the start of s, or 0 when there is none.
constexpr std::size_t sequence_at(std::string_view s)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < n || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return n;
}

constexpr bool valid(std::string_view s)
{
    while (!s.empty()) {
        const std::size_t n = sequence_at(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

// The first `count` characters of s: code points when `by_code_point` is set and s is valid
// UTF-8, never cut inside one; bytes otherwise.
constexpr std::string_view first_characters(std::string_view s, std::size_t count, bool by_code_point)
{
    if (!by_code_point || !valid(s)) return s.substr(0, count);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count && at < s.size(); ++i)
        at += sequence_at(s.substr(at));
    return s.substr(0, at);
}

}  // namespace utf8
