// The screens that are no run: the usage screen, the help, the version line and the banner.
#pragma once

#include "text/print.h"

namespace vordant {

// The usage screen; without its error line when it is asked for (--help).
void print_usage(bool with_error_line);
// The usage screen without its error line, then the long options and where the manual is.
void print_help();
// One line: the program, its version and the versions of the carried managers.
void print_version();
void print_banner(const run_rows& said);

}  // namespace vordant
