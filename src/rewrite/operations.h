// The two operations that change a set file: the manager update and the manager removal.
//
// Each takes the lock of the set file's directory for the rest of the run, searches the set
// file, builds the new one in the temporary file in sdir and puts it in the set file's place.
// Each closes the set file and removes the temporary file before it returns; the directory copy
// stays for the run to report from and release.
#pragma once

#include <cstdint>
#include <string>

namespace vordant {

// Results of update and delete_.
constexpr std::int16_t OP_FAILED = 0;         // nothing changed (reported)
constexpr std::int16_t OP_DONE = 1;           // the set file was rewritten
constexpr std::int16_t OP_KEPT = -2;          // update: an equal or later version is there
constexpr std::int16_t OP_OTHER_FAMILY = -3;  // update: the other family's manager is there
constexpr std::int16_t OP_ESCAPED = -4;       // removal: ESC, or no answer, at the question

// Puts the carried manager for `release` into the set file lname.
std::int16_t update(const std::string& lname, const std::string& sdir);

// Takes every manager entry out of the set file lname; OP_FAILED also when there is none.
std::int16_t delete_(const std::string& lname, const std::string& sdir);

}  // namespace vordant
