// The manager search: the one reader of set files.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/host.h"

namespace vordant {

extern std::uint16_t oldversion;       // version word of the manager the latest search found, 0 if none
extern std::int16_t this_;             // slot of the found or refused manager entry
extern std::array<char, 8> foundname;  // short name of the manager a check or removal found
extern host::file fdold;               // the set file, left open by the search

// True when two 8-byte short names are equal but for the case of ASCII letters.
bool same_name(const char* a, const char* b);

// Opens and reads the set file lname for the operation that `release` names: -1 check,
// -2/-3 removal, 0 to 2 update. Results: -1 failure (or, in a check, no manager), -2 check
// found a manager, -3 update met the other family, k >= 0 entries that stay.
std::int16_t check_mgr(const std::string& lname);

// Closes the set file if it is open.
void close_fdold();

// Puts the search's state back to its values at program start.
void reset_search();

}  // namespace vordant
