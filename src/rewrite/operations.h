// The two operations that change a set file: the manager update and the manager removal.
#pragma once

#include <cstdint>
#include <string>

namespace vordant {

// Puts the carried manager for `release` into the set file lname; the temporary file is made
// in sdir. 1 installed, -2 an equal or later version is there, -3 the other family is there,
// 0 failure (reported).
std::int16_t update(const std::string& lname, const std::string& sdir);

// Takes every manager entry out of the set file lname. 1 removed, 0 nothing removed.
std::int16_t delete_(const std::string& lname, const std::string& sdir);

}  // namespace vordant
