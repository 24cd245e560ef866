// The manager removal: every manager entry leaves the set file.
#include "rewrite/operations.h"
#include "rewrite/tempfile.h"
#include "setfile/search.h"
#include "text/tables.h"

namespace vordant {

std::int16_t delete_(const std::string& lname, const std::string& sdir)
{
    release = -2;
    const std::int16_t put = check_mgr(lname);
    if (release != -3 || put == -1) {
        close_fdold();
        return 0;
    }
    std::string temp = sdir;
    if (copy_old(temp, put, put) < 0 || new_headers(lname, temp, put) != 0) {
        discard_temp(temp);
        return 0;
    }
    return 1;
}

}  // namespace vordant
