// The kinds of run: one word for what a run does, from the command line down to the core.
#pragma once

#include <cstdint>

namespace vordant {

enum class run_kind : std::uint8_t {
    // The runs of a set file. The manager policy (setfile/manager_policy.h) has a row for each of
    // the first three, and two for --add (an ordinary driver, a manager).
    check,    // /C, or a switch not known: the manager entry that the set file holds
    removal,  // /D: every manager entry taken out
    update,   // a release switch, or none: the carried manager for the release put in
    add,      // --add: driver files put in
    remove,   // --delete: entries taken out
    list,     // --list: the listing and the integrity check
    extract,  // --extract: entries written out as driver files
    // What the front does with words that ask for no run of a set file.
    switches,  // the classic command line: its switches say which of check, removal and update
    usage,     // the usage screen, for a command line of no form
    help,      // --help, /?, -?, -h
    version,   // --version
    misuse,    // a long option used in another form than its own
};

}  // namespace vordant
