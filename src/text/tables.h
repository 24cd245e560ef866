// The message, error and name tables, and the globals that steer every run.
#pragma once

#include <array>
#include <cstdint>

namespace vordant {

extern const std::array<const char*, 38> message;
extern const std::array<const char*, 17> error;

// Manager short name (8 characters, trailing blank) and driver file name, by release index.
extern const std::array<const char*, 3> sname;
extern const std::array<const char*, 3> dname;

// Release indices.
constexpr std::int16_t REL_20 = 0;
constexpr std::int16_t REL_201 = 1;
constexpr std::int16_t REL_22 = 2;

extern std::int16_t verbose;  // /V given: print messages, ask before a removal
extern std::int16_t release;  // release index for the update; -1, -2, -3 steer the search
extern const char* strrel;    // the release as printed: "2.0", "2.01" or "2.2"

// Puts verbose, release and strrel back to their values at program start.
void reset_globals();

}  // namespace vordant
