// The text of a run as a Windows console is given it: UTF-16, in pieces (host/windows.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host::sys {

// One write's text for WriteConsoleW: UTF-16, each "\n" as "\r\n", as a file or a pipe has it in
// bytes. A write carries whole lines, so the text is whole UTF-8; bytes that are none show as
// U+FFFD.
std::wstring console_text(std::string_view text);

// The end of the piece of `text` that starts at `from` and holds at most `most` (2 or more)
// units: never between the two halves of a surrogate pair.
std::size_t console_piece_end(std::wstring_view text, std::size_t from, std::size_t most);

}  // namespace host::sys
