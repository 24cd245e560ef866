// The manager removal: every manager entry leaves the set file.
#include "rewrite/edit.h"
#include "rewrite/operations.h"

namespace vordant {

outcome remove_managers(places& at, host::directory_lock& lock, removal_question* ask, search_result& found)
{
    set_file_edit edit(at, lock);
    if (!edit.begin(1)) return outcome::failed;
    found = find_manager(edit.set(), at, {search_for::kind::removal}, ask, &edit.plan());
    if (found.result != outcome::found) return found.result;
    return edit.write() && edit.commit() ? outcome::done : outcome::failed;
}

}  // namespace vordant
