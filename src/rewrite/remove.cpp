// The manager removal: every manager entry leaves the set file.
#include "rewrite/new_set_file.h"
#include "rewrite/operations.h"

namespace vordant {

outcome remove_managers(const places& at, removal_question* ask, search_result& found)
{
    set_file set;
    if (!set.open(at)) return outcome::failed;
    found = find_manager(set, at, {search_for::kind::removal}, ask);
    if (found.result != outcome::found) return found.result;
    new_set_file out(set);
    if (!out.create(at, found.kept) || !out.copy_bodies(found.kept) || !out.commit(at))
        return outcome::failed;
    return outcome::done;
}

}  // namespace vordant
