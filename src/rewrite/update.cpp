// The manager update: the carried manager added to a set file or put in place of an older one.
#include <cstring>

#include "images/images.h"
#include "rewrite/operations.h"
#include "rewrite/tempfile.h"
#include "setfile/records.h"
#include "setfile/search.h"
#include "text/print.h"
#include "text/run_state.h"
#include "text/tables.h"

namespace vordant {

std::int16_t update(const std::string& lname, const std::string& sdir)
{
    // Runs that change set files in one directory take turns.
    if (!host::lock_dir_of(lname)) {
        err(E_CANNOT_OPEN, {lname});
        return OP_FAILED;
    }
    std::int16_t put = check_mgr(lname);
    const std::int16_t additional = put;
    if (put == SEARCH_FAILED) {
        close_fdold();
        return OP_FAILED;
    }
    if (put == SEARCH_OTHER_FAMILY) {
        close_fdold();
        return OP_OTHER_FAMILY;
    }
    const auto rel = static_cast<std::size_t>(release);
    const auto slot = static_cast<std::size_t>(put);
    LIBRARY_HEADER entry = hlist.get(slot);
    std::memcpy(entry.shortname.data(), sname[rel], 8);
    entry.drvaddr = 0;
    entry.date = release == REL_22 ? exe_date : quil_date;
    entry.time = release == REL_22 ? exe_time : quil_time;
    hlist.put(slot, entry);

    std::string temp = sdir;
    ++put;
    const std::int32_t eofptr = copy_old(temp, put, additional);
    if (eofptr < 0) {
        discard_temp(temp);
        return OP_FAILED;
    }
    seek_drv(release);
    entry.dh = image_header(drvimage);
    hlist.put(slot, entry);

    const std::uint16_t minimum = release == REL_22 ? EXE_MIN_VERSION : QUIL_MIN_VERSION;
    if (entry.dh.quildor_version < minimum) {
        err(release == REL_22 ? E_PELLDOR_TOO_OLD : E_QUILDOR_TOO_OLD);
        discard_temp(temp);
        return OP_FAILED;
    }
    if (entry.dh.quildor_version <= oldversion) {
        msg(M_NOT_NEWER, {std::string_view(sname[rel], 8)});
        discard_temp(temp);
        return OP_KEPT;
    }
    str_version(additional);
    const std::uint16_t body = body_length(entry);
    host::far_block image = host::alloc_far(body, false);
    if (!image) {
        err(E_NO_MEMORY);
        discard_temp(temp);
        return OP_FAILED;
    }
    if (!load_body(drvimage, image, body) || !append_body(eofptr, image, body)) {
        err(E_CANNOT_WRITE);
        discard_temp(temp);
        return OP_FAILED;
    }
    entry.drvaddr = eofptr;
    hlist.put(slot, entry);
    if (new_headers(lname, temp, put) != REPLACED) {
        discard_temp(temp);
        return OP_FAILED;
    }
    return OP_DONE;
}

}  // namespace vordant
