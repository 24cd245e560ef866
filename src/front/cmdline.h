// The command line: the set file path and its completion, the switches and the run mode.
#pragma once

#include <string>

#include "images/families.h"

namespace vordant {

enum class mode {
    automatic,  // no mode or release switch: the release comes from TBN.DYN
    check,      // /C, or any switch not known
    removal,    // /D
    given,      // a release switch
};

// What the command line hands on to the run.
struct command_line {
    std::string setpath;  // the set file, completed to the extension ".SET"
    std::string dyndir;   // the TBN.DYN directory, empty when none was given
    mode run_mode = mode::automatic;
    release chosen = release::r2_01;  // 2.01 unless a switch /2.0 or /2.2 chose another
    bool verbose = false;
};

// The set file path completed to the extension ".SET".
std::string complete_setpath(const std::string& arg);

// True when text is an accepted release switch; /2.0 and /2.2 choose their release, /2.01 keeps
// the one chosen before.
bool check_rel(const std::string& text, release& chosen);

// What main does with its words. A first argument that begins with "--" is a long option; used
// in any other form than its own it is a misuse, and misuse_of gives the one line that says what
// is wrong and the right form. A long option that takes a second word (--list --json, --extract
// --entries, --delete --entries) has its set file third.
enum class start {
    run,
    usage,
    help,
    version,
    list,
    list_json,
    extract,
    extract_entries,
    add,
    remove,
    remove_entries,
    misuse
};
start classify(int argc, const char* const* argv);
std::string misuse_of(int argc, const char* const* argv);

// Reads the set file path and the switches of argv[1] to argv[argc - 1] (argc from 2 to 6).
command_line read_command_line(int argc, const char* const* argv);

}  // namespace vordant
