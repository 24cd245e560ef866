// Printing the rows of the text tables, with their "%s" arguments filled in.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vordant {

// The format with each "%s" replaced by the next argument; a missing argument gives "".
std::string fill(std::string_view format, std::initializer_list<std::string_view> args);

// Prints a format whatever `verbose` holds (the usage screen).
void say(std::string_view format, std::initializer_list<std::string_view> args = {});

// Print message or error row `row`, only when `verbose` is set.
void msg(int row, std::initializer_list<std::string_view> args = {});
void err(int row, std::initializer_list<std::string_view> args = {});

}  // namespace vordant
