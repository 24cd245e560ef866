// The release choice by the length of TBN.DYN.
#include "front/runs.h"
#include "host/host.h"
#include "text/print.h"
#include "text/run_state.h"
#include "text/tables.h"

namespace vordant {

dyn_place dyn_path(const command_line& cl)
{
    if (cl.dyndir.empty()) return {make_path(cl.setdrive, cl.setdir, "TBN", ".DYN"), cl.setdrive, cl.setdir};
    std::string dir = cl.dyndir;
    if (dir.back() != '\\') dir += '\\';
    return {dir + "TBN" + ".DYN", "", dir};
}

bool probe(const command_line& cl, std::int16_t& rr)
{
    const dyn_place place = dyn_path(cl);
    const host::file f = host::open_read(place.path);
    if (f == host::no_file) {
        err(E_NO_DYN, {place.where1, place.where2});
        return false;
    }
    const std::int64_t fl = host::length(f);
    if (fl < 11000) {
        release = REL_20;
        strrel = "2.0";
    } else if (fl >= 11500) {
        release = REL_22;
        strrel = "2.2";
    }
    host::close(f);
    rr = release;
    if (fl == -1) {
        err(E_DEFECTIVE_DYN, {place.where1, place.where2});
        return false;
    }
    return true;
}

}  // namespace vordant
