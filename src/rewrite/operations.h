// The two operations that change a set file: the manager update and the manager removal.
//
// Each is one edit (rewrite/edit.h): under the lock of the set file's directory, which the run
// holds across its edits (taken by the first), it reads the set file, searches it, builds the
// new set file in the temporary file and puts it in the set file's place. Neither prints: each
// ends in one value (setfile/outcome.h), and a removal tells the search's events as they come.
//   update_manager: done (installed; version the carried one's), kept (an equal or later version
//                   is there: version its own), other_family (nothing written), failed.
//   remove_managers: done (every manager entry removed; name and version the last one's),
//                    no_manager, escaped (at the question), failed.
// The set file and the temporary file are closed, and the temporary file gone, when each returns.
//
// Error handling: failed carries the failure of the step that failed, with its path and the
// reason of its own host call; the set file is then as it was.
#pragma once

#include <cstdint>
#include <string>

#include "host/directory_lock.h"
#include "images/families.h"
#include "setfile/outcome.h"
#include "setfile/search.h"

namespace vordant {

// Puts the carried manager for release `r` into the set file `path` (as typed and completed).
manager_result update_manager(const std::string& path, host::directory_lock& lock, release r);

// Takes every manager entry of either family out of the set file, telling `events` (when not
// null) of each and asking it before each.
manager_result remove_managers(const std::string& path, host::directory_lock& lock, search_events* events);

// What an update of a run tells as it goes, beyond the removal's events: each attempt, before it
// begins, and a meeting with the other family's manager.
class update_events : public search_events {
public:
    virtual void updating() = 0;
    virtual void met_other(const manager_family& other) = 0;

protected:
    ~update_events() = default;
};

// The update as every run makes it, the command line's and the library's: update_manager; where
// it meets the other family's manager, that one goes first (remove_managers, which tells and asks
// `events`) and the update runs once more. Ends as update_manager does; escaped at the removal's
// question; failed where the removal fails or finds none, or the update meets the other family
// again (which the held lock rules out). Without `events`, nothing is told and every manager of
// the other family goes.
manager_result update_for_release(const std::string& path, host::directory_lock& lock, release r,
                                  update_events* events);

}  // namespace vordant
