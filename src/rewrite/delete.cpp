// The manager removal: every manager entry leaves the set file.
#include "rewrite/operations.h"
#include "rewrite/tempfile.h"
#include "setfile/search.h"
#include "text/print.h"
#include "text/run_state.h"
#include "text/tables.h"

namespace vordant {

std::int16_t delete_(const std::string& lname, const std::string& sdir)
{
    // Runs that change set files in one directory take turns.
    if (!host::lock_dir_of(lname)) {
        err(E_CANNOT_OPEN, {lname});
        return OP_FAILED;
    }
    release = REL_REMOVE;
    const std::int16_t put = check_mgr(lname);
    if (put == SEARCH_ESCAPED || release != REL_REMOVING || put == SEARCH_FAILED) {
        close_fdold();
        return put == SEARCH_ESCAPED ? OP_ESCAPED : OP_FAILED;
    }
    std::string temp = sdir;
    if (copy_old(temp, put, put) < 0 || new_headers(lname, temp, put) != REPLACED) {
        discard_temp(temp);
        return OP_FAILED;
    }
    return OP_DONE;
}

}  // namespace vordant
