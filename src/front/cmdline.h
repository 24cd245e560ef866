// The command line: the set file path and its completion, the switches and the kind of run.
#pragma once

#include <string>

#include "images/families.h"
#include "setfile/run_kind.h"

namespace vordant {

// What the command line hands on to the run.
struct command_line {
    std::string setpath;  // the set file, completed to the extension ".SET"
    std::string dyndir;   // the TBN.DYN directory, empty when none was given
    // check (/C, or any switch not known), removal (/D) or update: of the release a switch gave
    // (release_given), or else of the one that TBN.DYN's length chooses.
    run_kind kind = run_kind::update;
    bool release_given = false;
    release chosen = release::r2_01;  // 2.01 unless a switch /2.0 or /2.2 chose another
    bool verbose = false;
};

// The set file path completed to the extension ".SET".
std::string complete_setpath(const std::string& arg);

// True when text is an accepted release switch; /2.0 and /2.2 choose their release, /2.01 keeps
// the one chosen before.
bool check_rel(const std::string& text, release& chosen);

// What main does with its words: the kind of run (switches for the classic command line, usage,
// help, version, misuse, or a long option's run), and what a long option's second word chooses.
// A first argument that begins with "--" is a long option; used in any other form than its own
// it is a misuse, and misuse_of gives the one line that says what is wrong and the right form. A
// long option that takes a second word (--list --json, --extract --entries, --delete --entries)
// has its set file third.
struct asked {
    run_kind kind = run_kind::usage;
    bool as_json = false;   // --list --json
    bool by_index = false;  // --extract --entries, --delete --entries
    bool operator==(const asked&) const = default;
};
asked classify(int argc, const char* const* argv);
std::string misuse_of(int argc, const char* const* argv);

// Reads the set file path and the switches of argv[1] to argv[argc - 1] (argc from 2 to 6).
command_line read_command_line(int argc, const char* const* argv);

}  // namespace vordant
