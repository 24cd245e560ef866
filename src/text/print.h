// Printing the rows of the text tables, with their "%s" arguments filled in, behind the one gate
// that /V opens.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vordant {

// The verbose gate: set once, from the command line, before anything is printed. It is the
// program's only state that lives for the whole run outside the host layer.
void set_verbose(bool on);
bool verbose();

// The format with each "%s" replaced by the next argument; a missing argument gives "".
std::string fill(std::string_view format, std::initializer_list<std::string_view> args);

// Prints a format whatever the gate says (the usage screen, --version, --list).
void say(std::string_view format, std::initializer_list<std::string_view> args = {});

// Prints message or error row `row`, only when the gate is open.
void msg(int row, std::initializer_list<std::string_view> args = {});
void err(int row, std::initializer_list<std::string_view> args = {});

}  // namespace vordant
