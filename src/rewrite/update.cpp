// The manager update: the carried manager added to a set file or put in place of an older one.
#include <cstring>

#include "images/images.h"
#include "rewrite/operations.h"
#include "rewrite/tempfile.h"
#include "setfile/records.h"
#include "setfile/search.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

std::int16_t update(const std::string& lname, const std::string& sdir)
{
    std::int16_t put = check_mgr(lname);
    const std::int16_t additional = put;
    if (put == -1) {
        close_fdold();
        return 0;
    }
    if (put == -3) {
        close_fdold();
        return -3;
    }
    const auto rel = static_cast<std::size_t>(release);
    LIBRARY_HEADER& entry = hlist[static_cast<std::size_t>(put)];
    std::memcpy(entry.shortname.data(), sname[rel], 8);
    entry.drvaddr = 0;
    entry.date = release == 2 ? exe_date : quil_date;
    entry.time = release == 2 ? exe_time : quil_time;

    std::string temp = sdir;
    ++put;
    const std::int32_t eofptr = copy_old(temp, put, additional);
    if (eofptr < 0) {
        discard_temp(temp);
        return 0;
    }
    this_ = additional;
    seek_drv(release);
    std::memcpy(&entry.dh, fddrv, sizeof entry.dh);
    fddrv += sizeof entry.dh;

    const std::uint16_t minimum = release == 2 ? EXE_MIN_VERSION : QUIL_MIN_VERSION;
    if (entry.dh.quildor_version < minimum) {
        err(release == 2 ? 12 : 11);
        discard_temp(temp);
        return 0;
    }
    if (entry.dh.quildor_version <= oldversion) {
        msg(37, {std::string_view(sname[rel], 8)});
        discard_temp(temp);
        return -2;
    }
    str_version(this_);
    const std::uint16_t body = body_length(entry);
    if (!host::seek(fdnew, eofptr) || host::write(fdnew, fddrv, body) != body) {
        err(13);
        discard_temp(temp);
        return 0;
    }
    entry.drvaddr = eofptr;
    if (new_headers(lname, temp, put) != 0) {
        discard_temp(temp);
        return 0;
    }
    return 1;
}

}  // namespace vordant
