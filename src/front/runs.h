// The run: what the command line and the release probe chose, and the runs that carry it out.
#pragma once

#include <cstdint>
#include <string>

#include "front/cmdline.h"
#include "images/families.h"
#include "setfile/finding.h"
#include "text/print.h"

namespace vordant {

// A run as a value: passed to what needs it.
struct run {
    run_kind kind = run_kind::check;  // check, update or removal
    release rel = release::r2_01;     // the update's release
    std::string set_file;             // as typed and completed
    run_rows said{false};             // its rows, printed with /V
};

// The check status of a version word: the decimal digits that begin the lower-case hex text
// of (signed word) / 16.
int check_status(std::uint16_t w);

// The usage screen; without its error line when it is asked for (--help).
void print_usage(bool with_error_line);
// The usage screen without its error line, then the long options and where the manual is.
void print_help();
// One line: the program, its version and the versions of the carried managers.
void print_version();
void print_banner(const run_rows& said);

// The path of TBN.DYN and the two texts that name where it was sought.
struct dyn_place {
    std::string path;
    std::string where1;
    std::string where2;
};
dyn_place dyn_path(const command_line& cl);

// The release probe: true when the update follows, with the release that the length of TBN.DYN
// chooses; false when TBN.DYN cannot be found or measured (reported), and the check follows.
bool probe(const command_line& cl, release& chosen);

// The runs; each returns the exit status (before its reduction to 8 bits).
// The check first makes whole a replacement that was stopped halfway; the update and the removal
// do so under the lock, in their edits.
int run_check(const run& r);
int run_update(run& r);
int run_removal(run& r);

// vordant --list: the listing and the integrity check of the set file `path`, as text or as one
// JSON document (vordant --list --json); its exit status.
int run_list(const std::string& path, bool as_json = false);
// A finding of the integrity check as the listing words it.
std::string finding_text(const finding& f);

// The set file as a library of drivers: vordant --extract SETFILE [NAME ...], --add SETFILE
// DRIVER.DRV ..., --delete SETFILE NAME ...; `words` are those after the set file. With
// `by_index` (--extract --entries, --delete --entries) they are indices of entries, as --list
// numbers them. Each gives its exit status.
int run_extract(const std::string& setpath, int count, const char* const* words, bool by_index = false);
int run_add(const std::string& setpath, int count, const char* const* words);
int run_delete(const std::string& setpath, int count, const char* const* words, bool by_index = false);

// The run that a command line asks for, from the location of its files on.
int dispatch(const command_line& cl);

}  // namespace vordant
