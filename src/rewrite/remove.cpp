// The manager removal: every manager entry leaves the set file.
#include "rewrite/edit.h"
#include "rewrite/operations.h"

namespace vordant {

manager_result remove_managers(const std::string& path, host::directory_lock& lock, search_events* events)
{
    set_file_edit edit(lock);
    const bool begun = edit.begin(path, 1);
    // Made by the search in its place, as every result is.
    manager_result r =
        begun ? find_manager(edit.set(), edit.at(), {search_for::kind::removal}, events, &edit.plan())
              : manager_result{};
    if (!begun) {
        r.failed = edit.failed();
        return r;
    }
    if (r.what != outcome::found) return r;
    if (edit.write() && edit.commit()) {
        r.what = outcome::done;
    } else {
        r.what = outcome::failed;
        r.failed = edit.failed();
    }
    return r;
}

}  // namespace vordant
