// vordant --list: the listing and the integrity check of a set file, as text or as JSON.
#pragma once

#include <string>

namespace vordant {

// The listing of the set file `path`, as text or as one JSON document (vordant --list --json);
// its exit status.
int run_list(const std::string& path, bool as_json = false);

}  // namespace vordant
