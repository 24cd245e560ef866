// The DOSBox runner of the MS-DOS program's tests, and what it needs of the POSIX helpers.
#pragma once

#include <string>
#include <vector>

#include "fixture.h"

namespace fixture {

// The MS-DOS program run in a fresh DOSBox with these arguments.
result run_dos(const std::string& program, const std::vector<std::string>& args, const run_options& opt);

// The directories of the temp_dir objects alive now.
std::vector<std::string> live_temp_dirs();

}  // namespace fixture
