// The release choice by the length of TBN.DYN.
#include "front/probe.h"

#include "base/paths.h"
#include "host/file.h"
#include "host/names.h"
#include "host/traits.h"
#include "text/print.h"
#include "text/tables.h"

namespace vordant {

// Forms the path of TBN.DYN from the command line, measures the file there and turns its length
// into a release; failures are reported with the place texts that came with the path.
dyn_place dyn_path(const command_line& cl)
{
    if (cl.dyndir.empty()) {
        const path_parts set = split_path<host::names_are_utf8>(cl.setpath);
        return {make_path(set.drive, set.dir, "TBN", ".DYN"), std::string(set.drive), std::string(set.dir)};
    }
    std::string dir = cl.dyndir;
    // Not empty here, so back() is valid; "C:\DOS" gives "C:\DOS\TBN.DYN".
    if (dir.back() != '\\') dir += '\\';
    return {dir + "TBN" + ".DYN", "", dir};
}

bool probe(const command_line& cl, release& chosen)
{
    const run_rows said(cl.verbose);
    const dyn_place place = dyn_path(cl);
    std::int64_t length;
    {
        host::file f = host::open_read(host::locate(place.path));
        if (!f) {
            said.err(E_NO_DYN, {place.where1, place.where2});
            return false;
        }
        length = f.length();
    }
    // Must precede the choice below: -1 is less than 11000 and would pick r2_0.
    if (length == -1) {
        said.err(E_DEFECTIVE_DYN, {place.where1, place.where2});
        return false;
    }
    // 10999 gives r2_0, 11000 to 11499 r2_01, 11500 and up r2_2.
    chosen = length < 11000 ? release::r2_0 : length >= 11500 ? release::r2_2 : release::r2_01;
    return true;
}

}  // namespace vordant
