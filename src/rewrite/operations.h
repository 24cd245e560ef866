// The two operations that change a set file: the manager update and the manager removal.
//
// Each is one edit (rewrite/edit.h): under the lock of the set file's directory, which the run
// holds across its edits (taken by the first), it reads the set file, searches it, builds the
// new set file in the temporary file and puts it in the set file's place. What each reports
// with /V it prints where it happens; what it ends in is its outcome:
//   update_manager: done (installed), kept (an equal or later version is there), other_family
//                   (reported; nothing written), failed.
//   remove_managers: done (every manager entry removed), no_manager, escaped (at the question),
//                    failed.
// The set file and the temporary file are closed, and the temporary file gone, when each returns.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "images/families.h"
#include "setfile/outcome.h"
#include "setfile/places.h"
#include "setfile/search.h"

namespace vordant {

// Puts the carried manager for release `r` into the set file. `version` is the version word of
// the manager that the set file holds when it returns done (the carried one) or kept (its own).
outcome update_manager(places& at, host::directory_lock& lock, release r, std::uint16_t& version);

// Takes every manager entry of either family out of the set file, asking `ask` (when not null)
// before each. `found` is what the search found: the last manager entry's name and version.
outcome remove_managers(places& at, host::directory_lock& lock, removal_question* ask, search_result& found);

}  // namespace vordant
