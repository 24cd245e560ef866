// Reading the command line: set file path completion, switches, TBN.DYN directory, run mode.
#include "front/cmdline.h"

#include <string_view>

#include "host/host.h"
#include "text/ascii.h"
#include "text/run_state.h"
#include "text/utf8.h"

namespace vordant {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

// An argument that begins with "/" is a directory on a host where "/" is the root, when it
// holds a second "/" or names an existing directory.
bool is_root_directory(const std::string& arg)
{
    return host::slash_is_root() && (arg.find('/', 1) != std::string::npos || host::is_directory(arg));
}

}  // namespace

path_parts split_path(const std::string& path)
{
    path_parts p;
    std::size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        p.drive = path.substr(0, 2);
        at = 2;
    }
    const std::size_t last_sep = path.find_last_of("\\/");
    std::size_t name_at = at;
    if (last_sep != std::string::npos && last_sep >= at) {
        p.dir = path.substr(at, last_sep + 1 - at);  // the directory is never cut
        name_at = last_sep + 1;
    }
    const std::size_t dot = path.find_last_of('.');
    std::size_t name_end = path.size();
    // The format's naming rule counts characters, which are bytes on MS-DOS.
    constexpr bool utf8_names = host::names_are_utf8;
    const std::string_view whole = path;
    if (dot != std::string::npos && dot >= name_at) {
        p.ext = utf8::first_characters(whole.substr(dot), 4, utf8_names);
        name_end = dot;
    }
    p.name = utf8::first_characters(whole.substr(name_at, name_end - name_at), 8, utf8_names);
    return p;
}

std::string make_path(const std::string& drive, const std::string& dir, const std::string& name,
                      const std::string& ext)
{
    std::string path;
    if (!drive.empty()) {
        path += drive[0];
        path += ':';
    }
    path += dir;
    if (!dir.empty() && !is_sep(dir.back())) path += '\\';
    return path + name + ext;
}

command_line complete_setpath(const std::string& arg)
{
    command_line cl;
    path_parts p = split_path(arg);
    cl.setpath = ascii::same_ignoring_case(p.ext, ".SET") ? arg : make_path(p.drive, p.dir, p.name, ".SET");
    cl.setdrive = p.drive;
    cl.setdir = p.dir;
    return cl;
}

std::int16_t check_rel(const std::string& text)
{
    if (text.compare(0, 3, "/2.") != 0) return 0;
    const char fourth = text.size() > 3 ? text[3] : '\0';
    const char fifth = text.size() > 4 ? text[4] : '\0';
    if (fourth == '2') {
        release = REL_22;
        strrel = "2.2";
        return 1;
    }
    if (fourth != '0') return 0;
    if (fifth == '1') return 1;
    if (fifth == '0' || fifth == '\0') {
        release = REL_20;
        strrel = "2.0";
        return 1;
    }
    return 0;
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
    command_line cl = complete_setpath(argv[1]);
    cl.mode = MODE_AUTO;
    verbose = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.empty() || argument[0] != '/' || is_root_directory(argument)) {
            cl.dyndir = argument;
            continue;
        }
        switch (argument.size() > 1 ? argument[1] : '\0') {
        case 'V':
        case 'v':
            verbose = 1;
            break;
        case 'C':
        case 'c':
            cl.mode = MODE_CHECK;
            break;
        case 'D':
        case 'd':
            cl.mode = MODE_DELETE;
            break;
        default:
            cl.mode = check_rel(argument) ? MODE_GIVEN : MODE_CHECK;
        }
    }
    return cl;
}

}  // namespace vordant
