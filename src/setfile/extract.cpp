// Extracting drivers from a set file: each body read once and written behind its header into a new
// file of its own.
#include "setfile/extract.h"

#include <string_view>

#include "base/ascii.h"
#include "host/host.h"
#include "setfile/body_place.h"
#include "setfile/driver_file.h"

namespace vordant {

namespace {

// One driver, its header and body in `driver`, written whole under the run's own name `own` (or
// none, where the host can), dated and flushed to stable storage, then given its name `path`: a
// power cut leaves it whole or absent.
failure write_driver(const std::string& own, const std::string& path, const LIBRARY_HEADER& e,
                     const host::far_block& driver)
{
    host::temporary_file f = host::temporary_file::create_new(own);
    if (!f) return failed_at(failure::step::make, own, f.failure());
    const std::size_t len = sizeof e.dh + body_length(e);
    const bool dated = valid_dos_stamp(e.date, e.time);
    host::file& out = f.contents();
    if (out.write_far(driver, 0, len) != static_cast<std::int64_t>(len) ||
        !out.set_dos_time(dated ? e.date : EARLIEST_DATE, dated ? e.time : EARLIEST_TIME) || !out.flush())
        return failed_at(failure::step::write, path, out.failure());  // durable before it takes its name
    if (!f.give_name(path)) return failed_at(failure::step::name, path, f.failure());
    return {};
}

}  // namespace

bool extract_drivers(set_file& set, const std::string& dir, entry_selection& wanted, extraction_log& log)
{
    const directory_view v = set.view();
    host::far_block body;
    bool all = true;
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = set.directory().get(static_cast<std::size_t>(i));
        if (!wanted.takes(i, e.shortname)) continue;
        // A driver is written only where the integrity check finds nothing of its body; the
        // first finding says why not.
        if (const body_findings unfit = body_findings_of(e, i, v.length); unfit.count > 0) {
            log.unsound(e, unfit.found[0]);
            all = false;
            continue;
        }
        bool safe = false;
        const std::string name = drv_file_name(e.shortname, safe);
        // A file under the name, in any case of it, is located here; the driver's file then takes
        // no name (give_name refuses a name that stands), and is told as existing below. (A
        // driver's file is no set file: it has no temporary file, no link to rebuild beside and
        // no backup, so host::locate is all of its place; the set file came by locate_places.)
        const std::string path = host::locate(dir + name);
        // The driver as its file holds it, header and body, in one block for every driver (a body
        // of a sound entry is at most 65535 - 64 bytes), so that it goes out in one write.
        const std::size_t len = body_length(e);
        if (!body || body.size() < sizeof e.dh + len)
            body = host::alloc_far(len > 0 ? 0xFFFF : sizeof e.dh, false);
        std::string own = dir;
        own.append(name, 0, name.size() - 4).append("._$_");  // NAME._$_ beside NAME.DRV
        failure failed;
        if (body) host::far_store(body, 0, &e.dh, sizeof e.dh);
        if (!body)
            failed.set_no_memory(failure::step::read, set.path());
        else if (!set.contents().seek(e.drvaddr) ||
                 set.contents().read_far(body, sizeof e.dh, len) != static_cast<std::int64_t>(len))
            failed.set(failure::step::read, set.path(), set.contents().failure());
        else
            failed = write_driver(own, path, e, body);
        if (!failed)
            log.written(e, name, safe);
        else if (failed.what == failure::step::name && host::exists(path))
            log.exists(e, name);
        else
            log.failed(e, failed);
        all = all && !failed;
    }
    return all && !wanted.any_missing();
}

}  // namespace vordant
