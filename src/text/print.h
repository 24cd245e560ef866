// Printing the rows of the text tables, with their "%s" arguments filled in: always, or as the
// rows of a run, which /V asks for.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vordant {

// The format with each "%s" replaced by the next argument; a missing argument gives "". The
// arguments are taken by reference: a list by value goes on the 16-bit build's stack at every call.
std::string fill(std::string_view format, const std::initializer_list<std::string_view>& args);

// Prints a format whatever the command line says (the usage screen, --version, --list).
void say(std::string_view format, const std::initializer_list<std::string_view>& args = {});

// The message and error rows of a run, printed only when its command line has /V.
class run_rows {
public:
    explicit run_rows(bool verbose) : on_(verbose) {}
    bool on() const { return on_; }
    void msg(int row, const std::initializer_list<std::string_view>& args = {}) const;
    void err(int row, const std::initializer_list<std::string_view>& args = {}) const;

private:
    bool on_;
};

}  // namespace vordant
