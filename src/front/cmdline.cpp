// Reading the command line: set file path completion, switches, TBN.DYN directory, kind of run.
#include "front/cmdline.h"

#include <string_view>

#include "base/ascii.h"
#include "base/paths.h"
#include "host/names.h"
#include "host/traits.h"
#include "text/line.h"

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
    const path_parts p = split_path<host::names_are_utf8>(arg);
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

namespace {

// The long options and the words each takes after it: at least `least`, at most `most` (-1: any).
// One with a second word (`then`) is that form of its first; it stands before the first alone.
struct long_option {
    std::string_view word;
    std::string_view then;
    int least;
    int most;
    asked kind;
    const char* needs;  // what it needs when it has too few
    const char* form;   // the right form
};
constexpr long_option long_options[] = {
    {"--list", "--json", 1, 1, {run_kind::list, true}, "one set file", "vordant --list --json SETFILE"},
    {"--list", "", 1, 1, {run_kind::list}, "one set file", "vordant --list SETFILE"},
    {"--extract",
     "--entries",
     2,
     -1,
     {run_kind::extract, false, true},
     "a set file and an index at least",
     "vordant --extract --entries SETFILE N ..."},
    {"--extract", "", 1, -1, {run_kind::extract}, "a set file", "vordant --extract SETFILE [NAME ...]"},
    {"--add",
     "",
     2,
     -1,
     {run_kind::add},
     "a set file and a driver file at least",
     "vordant --add SETFILE DRIVER.DRV ..."},
    {"--delete",
     "--entries",
     2,
     -1,
     {run_kind::remove, false, true},
     "a set file and an index at least",
     "vordant --delete --entries SETFILE N ..."},
    {"--delete",
     "",
     2,
     -1,
     {run_kind::remove},
     "a set file and a name at least",
     "vordant --delete SETFILE NAME ..."},
    {"--version", "", 0, 0, {run_kind::version}, "", "vordant --version"},
    {"--help", "", 0, 0, {run_kind::help}, "", "vordant --help"},
};

// The long option of argv[1] (and argv[2], for one with a second word), or null.
const long_option* long_option_of(int argc, const char* const* argv)
{
    for (const long_option& o : long_options)
        if (o.word == argv[1] && (o.then.empty() || (argc > 2 && o.then == argv[2]))) return &o;
    return nullptr;
}

// The words after the long option's own.
int after(const long_option& o, int argc) { return argc - 2 - (o.then.empty() ? 0 : 1); }

bool is_long_option(const char* arg) { return arg[0] == '-' && arg[1] == '-'; }

}  // namespace

asked classify(int argc, const char* const* argv)
{
    if (argc >= 2 && is_long_option(argv[1])) {
        const long_option* o = long_option_of(argc, argv);
        const int n = o ? after(*o, argc) : 0;
        return o && n >= o->least && (o->most < 0 || n <= o->most) ? o->kind : asked{run_kind::misuse};
    }
    if (argc == 2) {
        const std::string_view a = argv[1];
        if (a == "/?" || a == "-?" || a == "-h") return {run_kind::help};
    }
    return {argc >= 2 && argc <= 6 ? run_kind::switches : run_kind::usage};
}

std::string misuse_of(int argc, const char* const* argv)
{
    const long_option* o = long_option_of(argc, argv);
    line l = problem();
    if (!o)
        l.text("unknown option ")
            .name(argv[1])
            .text("; the long options are --list, --extract, --add, --delete, --version and --help");
    else {
        l.text(o->word);
        if (!o->then.empty()) l.text(" ").text(o->then);
        const bool few = after(*o, argc) < o->least;
        if (o->most == 0)
            l.text(" takes nothing after it: ");
        else
            l.text(few ? " needs " : " takes ").text(o->needs).text(few ? ": " : ", no more: ");
        l.text(o->form);
    }
    return std::string(l.so_far());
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
            cl.kind = run_kind::check;
            break;
        case 'D':
        case 'd':
            cl.kind = run_kind::removal;
            break;
        default:
            // A release switch asks for the update of its release, whatever came before it.
            cl.release_given = check_rel(argument, cl.chosen);
            cl.kind = cl.release_given ? run_kind::update : run_kind::check;
        }
    }
    return cl;
}

}  // namespace vordant
