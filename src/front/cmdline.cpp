// Reading the command line: set file path completion, switches, TBN.DYN directory, run mode.
#include "front/cmdline.h"

#include <string_view>

#include "host/host.h"
#include "text/ascii.h"
#include "text/paths.h"

namespace vordant {

namespace {

// An argument that begins with "/" is a directory on a host where "/" is the root, when it
// holds a second "/" or names an existing directory.
bool is_root_directory(const std::string& arg)
{
    return host::slash_is_root() &&
           (arg.find('/', 1) != std::string::npos || host::is_directory(host::locate(arg)));
}

}  // namespace

std::string complete_setpath(const std::string& arg)
{
    const path_parts p = split_path(arg);
    return ascii::same_ignoring_case(p.ext, ".SET") ? arg : make_path(p.drive, p.dir, p.name, ".SET");
}

bool check_rel(const std::string& text, release& chosen)
{
    if (text.compare(0, 3, "/2.") != 0) return false;
    const char fourth = text.size() > 3 ? text[3] : '\0';
    const char fifth = text.size() > 4 ? text[4] : '\0';
    if (fourth == '2') {
        chosen = release::r2_2;
        return true;
    }
    if (fourth != '0') return false;
    if (fifth == '1') return true;
    if (fifth == '0' || fifth == '\0') {
        chosen = release::r2_0;
        return true;
    }
    return false;
}

start classify(int argc, const char* const* argv)
{
    if (argc == 2) {
        const std::string_view a = argv[1];
        if (a == "/?" || a == "-?" || a == "-h" || a == "--help") return start::help;
        if (a == "--version") return start::version;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--list") return start::list;
    return argc >= 2 && argc <= 6 ? start::run : start::usage;
}

command_line read_command_line(int argc, const char* const* argv)
{
    command_line cl;
    cl.setpath = complete_setpath(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.empty() || argument[0] != '/' || is_root_directory(argument)) {
            cl.dyndir = argument;
            continue;
        }
        switch (argument.size() > 1 ? argument[1] : '\0') {
        case 'V':
        case 'v':
            cl.verbose = true;
            break;
        case 'C':
        case 'c':
            cl.run_mode = mode::check;
            break;
        case 'D':
        case 'd':
            cl.run_mode = mode::removal;
            break;
        default:
            cl.run_mode = check_rel(argument, cl.chosen) ? mode::given : mode::check;
        }
    }
    return cl;
}

}  // namespace vordant
