// The manager search: the one reader of set files.
//
// Calling sequence: set `release` to the operation (REL_CHECK, REL_REMOVE, or a release index
// for the update), then call check_mgr. The search opens the set file into `fdold` and fills the
// directory copy `hlist` (setfile/records.h); it closes neither. The caller closes the set file
// with close_fdold once it is done with it; the copy lives until the next search or
// release_hlist. With `verbose` set, a removal asks before each manager entry (Enter or ESC).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/host.h"

namespace vordant {

// Results of check_mgr; a count k >= 0 is the number of entries that stay in the copy.
constexpr std::int16_t SEARCH_FAILED = -1;        // reported failure, or a check that found no manager
constexpr std::int16_t SEARCH_FOUND = -2;         // a check found a manager (oldversion, strver, foundname)
constexpr std::int16_t SEARCH_OTHER_FAMILY = -3;  // an update met the other family's manager (reported)
constexpr std::int16_t SEARCH_ESCAPED = -4;       // ESC, or no answer, at the removal's question

extern std::uint16_t oldversion;       // version word of the manager the latest search found, 0 if none
extern std::array<char, 8> foundname;  // short name of the manager a check or removal found
extern host::file fdold;               // the set file, left open by the search

// Reads the set file lname for the operation that `release` names. An update keeps in the copy
// every entry but its own family's managers and records the version of the last of them; a
// removal keeps every entry but the managers, and sets `release` to REL_REMOVING once it has met
// one; a check stops at the first manager.
std::int16_t check_mgr(const std::string& lname);

// Closes the set file if it is open.
void close_fdold();

// Puts the search's state back to its values at program start.
void reset_search();

}  // namespace vordant
