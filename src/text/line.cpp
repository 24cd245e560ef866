// Building and printing lines of text.
#include "text/line.h"

#include "host/process.h"

namespace vordant {

line& line::text(std::string_view s)
{
    text_.append(s.data(), s.size());
    return *this;
}

line& line::text(const char* s) { return text(std::string_view(s)); }

line& line::name(std::string_view s)
{
    constexpr const char* digits = "0123456789abcdef";
    for (const char c : s) {
        // Unsigned, so that a byte from 0x80 up passes unchanged where char is signed, which keeps
        // UTF-8 names whole, and so that both digit indexes below stay within 0 to 15.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            text_ += c;
            continue;
        }
        text_ += '\\';
        if (c == '\n')
            text_ += 'n';
        else if (c == '\t')
            text_ += 't';
        else if (c == '\r')
            text_ += 'r';
        else
            text_.append(1, 'x').append(1, digits[u >> 4]).append(1, digits[u & 15]);
    }
    return *this;
}

line& line::num(std::int64_t v, std::size_t width)
{
    // Past 32 bits with 32-bit arithmetic only (the 16-bit build has no 64-bit division): four
    // 16-bit limbs, each step one long division by 10.
    const bool negative = v < 0;
    // The lowest 64-bit value has no positive counterpart, so one is added before the negation and
    // given back in unsigned arithmetic.
    const std::uint64_t u =
        negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    char digits[24];
    std::size_t k = 0;
    if (u <= 0xFFFFFFFF) {
        std::uint32_t w = static_cast<std::uint32_t>(u);
        do {
            digits[k++] = static_cast<char>('0' + w % 10);
            w /= 10;
        } while (w);
    } else {
        std::uint32_t limb[4] = {
            static_cast<std::uint32_t>(u >> 48) & 0xFFFF, static_cast<std::uint32_t>(u >> 32) & 0xFFFF,
            static_cast<std::uint32_t>(u >> 16) & 0xFFFF, static_cast<std::uint32_t>(u) & 0xFFFF};
        do {
            std::uint32_t rest = 0;
            for (std::uint32_t& l : limb) {
                // The remainder is at most 9, so cur is at most 655359 and its tenth at most
                // 65535: each limb stays within 16 bits.
                const std::uint32_t cur = (rest << 16) | l;
                l = cur / 10;
                rest = cur % 10;
            }
            // What is left behind the lowest limb is the next decimal digit, lowest first:
            // 4294967296 has the limbs 0, 1, 0, 0, which leave 0, 1, 6 and 6, so its first digit
            // is 6.
            digits[k++] = static_cast<char>('0' + rest);
        } while (limb[0] | limb[1] | limb[2] | limb[3]);
    }
    if (negative) digits[k++] = '-';
    // The sign counts towards the width: -5 in width 4 gets two blanks. A longer number is not
    // cut.
    if (width > k) to(text_.size() + width - k);
    while (k)
        text_ += digits[--k];
    return *this;
}

line& line::hex4(std::uint16_t v)
{
    constexpr const char* digits = "0123456789abcdef";
    text("0x");
    for (int shift = 12; shift >= 0; shift -= 4)
        text_ += digits[(v >> shift) & 15];
    return *this;
}

line& line::to(std::size_t column)
{
    if (column > text_.size()) text_.append(column - text_.size(), ' ');
    return *this;
}

std::string_view line::finished()
{
    // This changes the line itself, so it is called once, at the end: a second call would add
    // another newline. The view holds only while the line lives unchanged.
    while (!text_.empty() && text_.back() == ' ')
        text_.pop_back();
    text_ += '\n';
    return text_;
}

void line::out() { host::out(finished()); }

void line::err() { host::error_out(finished()); }

}  // namespace vordant
