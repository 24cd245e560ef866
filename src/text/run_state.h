// The run state: what the command line and the release probe chose, read by every subsystem.
#pragma once

#include <cstdint>

namespace vordant {

// Release indices, and the values of `release` that steer the search instead.
constexpr std::int16_t REL_20 = 0;
constexpr std::int16_t REL_201 = 1;
constexpr std::int16_t REL_22 = 2;
constexpr std::int16_t REL_CHECK = -1;     // the search serves a check
constexpr std::int16_t REL_REMOVE = -2;    // the search serves a removal, no manager met yet
constexpr std::int16_t REL_REMOVING = -3;  // a removal that has met a manager

extern std::int16_t verbose;  // /V given: print messages, ask before a removal
extern std::int16_t release;  // release index for the update, or one of the REL_ values below 0
extern const char* strrel;    // the release as printed: "2.0", "2.01" or "2.2"

// Puts verbose, release and strrel back to their values at program start.
void reset_run_state();

}  // namespace vordant
