// A line of text built piece by piece, then printed: what the listing and the long options print
// is built so, in few library calls (the 16-bit build stays small).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vordant {

class line {
public:
    line() = default;
    explicit line(std::string_view start) { text(start); }
    explicit line(const char* start) { text(start); }
    line& text(std::string_view s);
    // The same for a text that ends in NUL, measured here rather than where it is called (the
    // 16-bit build stays small).
    line& text(const char* s);
    // A name or a path as a failure line shows it: a control character escaped ("\n", "\t", "\r",
    // else "\x1b"), so that the line stays one line and the terminal takes no command from it.
    line& name(std::string_view s);
    // A decimal number, right-aligned in `width`.
    line& num(std::int64_t v, std::size_t width = 0);
    line& hex4(std::uint16_t v);   // "0x" and four hex digits
    line& to(std::size_t column);  // blanks up to the column
    std::size_t size() const { return text_.size(); }
    std::string_view so_far() const { return text_; }
    // The line without its trailing blanks, and a newline.
    std::string_view finished();
    // Printed with its newline: to standard output, or to standard error.
    void out();
    void err();

private:
    std::string text_;
};

// A line of standard error that says what a long option could not do: "vordant: " first.
inline line problem() { return line("vordant: "); }

}  // namespace vordant
