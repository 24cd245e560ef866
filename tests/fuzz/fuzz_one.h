// One fuzz input: taken as a set file and put through the search, the removal and the updates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Empty when every operation did what a model of the format expects; otherwise what differed.
std::string fuzz_one(const std::uint8_t* data, std::size_t size);
// Removes the directory of the files of the runs, as the process's exit does (before an abort).
void clean_up();
// The root that holds the process's directory: VORDANT_FUZZ_DIR, or one the process made itself.
std::string scratch_root();

}  // namespace fuzzing
