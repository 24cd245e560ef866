// The run: what the command line and the release probe chose, and the runs that carry it out.
#pragma once

#include <string>

#include "front/cmdline.h"
#include "images/families.h"
#include "text/print.h"

namespace vordant {

// A run as a value: passed to what needs it.
struct run {
    run_kind kind = run_kind::check;  // check, update or removal
    release rel = release::r2_01;     // the update's release
    std::string set_file;             // as typed and completed
    run_rows said{false};             // its rows, printed with /V
};

// The runs; each returns the exit status (before its reduction to 8 bits).
// The check first makes whole a replacement that was stopped halfway; the update and the removal
// do so under the lock, in their edits.
int run_check(const run& r);
int run_update(run& r);
int run_removal(run& r);

// The run that a command line asks for, from the location of its files on.
int dispatch(const command_line& cl);

}  // namespace vordant
