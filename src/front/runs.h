// The run: usage screen, banner, release probe, dispatch, check, update and removal runs.
#pragma once

#include <cstdint>
#include <string>

#include "front/cmdline.h"

namespace vordant {

// The check status of a version word: the decimal digits that begin the lower-case hex text
// of (signed word) / 16.
int check_status(std::uint16_t w);

void print_usage();
// One line: the program, its version and the versions of the carried managers.
void print_version();
void print_banner();

// The path of TBN.DYN and the two texts that name where it was sought.
struct dyn_place {
    std::string path;
    std::string where1;
    std::string where2;
};
dyn_place dyn_path(const command_line& cl);

// The release probe: true when the update follows (release, strrel and rr set), false when
// TBN.DYN cannot be found or measured and the check follows.
bool probe(const command_line& cl, std::int16_t& rr);

// The runs; each returns the exit status (before its reduction to 8 bits).
int run_check(const command_line& cl);
int run_update(command_line& cl, std::int16_t rr);
int run_removal(command_line& cl);

// vordant --list: the listing and the integrity check of the set file `path`; its exit status.
int run_list(const std::string& path);

// The dispatch of a command line already read.
int dispatch(command_line& cl);

}  // namespace vordant
