// Extracting drivers from a set file: each body read once and written behind its header into a new
// file of its own, the files of a batch made durable and named together.
#include "setfile/extract.h"

#include <string_view>

#include "host/far_memory.h"
#include "host/file_batch.h"
#include "host/names.h"
#include "host/reason.h"
#include "setfile/body_place.h"
#include "setfile/driver_file.h"

namespace vordant {

namespace {

// What the rules find of entry i's body: one copy for both places that ask.
body_findings unfit(const LIBRARY_HEADER& e, std::int32_t i, std::int64_t length)
{
    return body_findings_of(e, i, length);
}

// The entries of an extraction told in directory order, though the drivers of a batch are told
// only as it is named: before each driver, every entry before it that is taken and unsound and
// not told yet is told (found again: they lie between the drivers); a failure names the batch and
// is told at once, as failures are seldom.
class telling final : public host::batch_log {
public:
    telling(set_file& set, entry_selection& wanted, extraction_log& log)
        : set_(set), wanted_(wanted), log_(log)
    {
    }
    telling(const telling&) = delete;
    telling& operator=(const telling&) = delete;

    void ended(std::uint32_t tag, host::batch_end how, const std::string& name, host::reason why) override
    {
        const auto i = static_cast<std::int32_t>(tag);
        up_to(i);
        const LIBRARY_HEADER e = set_.directory().get(tag);
        bool safe = false;
        const std::string file = drv_file_name(e.shortname, safe);
        if (how == host::batch_end::named) {
            log_.written(e, file, safe);
            return;
        }
        all_ = false;
        if (how == host::batch_end::not_named && host::exists(name))
            log_.exists(e, file);
        else
            log_.failed(
                e, failed_at(how == host::batch_end::not_named ? failure::step::name : failure::step::write,
                             name, why));
    }

    // Entry i could not be written for `f`: the batch is named first.
    void failed(std::int32_t i, const failure& f, host::file_batch& batch)
    {
        batch.name();
        up_to(i);
        all_ = false;
        log_.failed(set_.directory().get(static_cast<std::size_t>(i)), f);
    }

    // The batch named, and the unsound entries after it told.
    void finish(host::file_batch& batch)
    {
        batch.name();
        up_to(set_.view().present);
    }

    bool all() const { return all_; }

private:
    // Every taken and unsound entry before entry i that is not told yet told (the first finding of
    // its body says why it is not written); entry i is told next.
    void up_to(std::int32_t i)
    {
        const std::int64_t length = set_.view().length;
        for (; next_ < i; ++next_) {
            const LIBRARY_HEADER e = set_.directory().get(static_cast<std::size_t>(next_));
            const body_findings found = unfit(e, next_, length);
            if (found.count == 0 || !wanted_.takes(next_, e.shortname)) continue;
            all_ = false;
            log_.unsound(e, found.found[0]);
        }
        next_ = i + 1;
    }

    set_file& set_;
    entry_selection& wanted_;
    extraction_log& log_;
    std::int32_t next_ = 0;  // the first entry not told
    bool all_ = true;
};

}  // namespace

result extract_drivers(set_file& set, const std::string& dir, entry_selection& wanted, extraction_log& log)
{
    const directory_view v = set.view();
    telling told(set, wanted, log);
    // Declared after the block it writes from and the log it tells, so that it goes first.
    host::far_block body;
    host::file_batch batch(told);
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = set.directory().get(static_cast<std::size_t>(i));
        if (!wanted.takes(i, e.shortname)) continue;
        if (unfit(e, i, v.length).count > 0) continue;  // told in its turn
        bool safe = false;
        const std::string name = drv_file_name(e.shortname, safe);
        // The driver as its file holds it, header and body, in one block for every driver (a body
        // of a sound entry is at most 65535 - 64 bytes), so that it goes out in one write.
        const std::size_t len = body_length(e);
        if (!body || body.size() < sizeof e.dh + len)
            body = host::alloc_far(len > 0 ? 0xFFFF : sizeof e.dh, false);
        failure failed;
        if (body) host::far_store(body, 0, &e.dh, sizeof e.dh);
        if (!body) {
            failed.set_no_memory(failure::step::read, set.path());
        } else if (!set.contents().seek(e.drvaddr) ||
                   set.contents().read_far(body, sizeof e.dh, len) != static_cast<std::int64_t>(len)) {
            failed.set(failure::step::read, set.path(), set.contents().failure());
        } else {
            // Written under NAME._$_ beside NAME.DRV where the host makes no file without a name;
            // a file under the name, in any case of it, takes no name of the batch (a driver's
            // file is no set file: it has no temporary file, no link to rebuild beside and no
            // backup, so the batch's locating it is all of its place).
            std::string own = dir;
            own.append(name, 0, name.size() - 4).append("._$_");
            const bool dated = valid_dos_stamp(e.date, e.time);
            switch (batch.add(static_cast<std::uint32_t>(i), own, dir + name, body, sizeof e.dh + len,
                              dated ? e.date : EARLIEST_DATE, dated ? e.time : EARLIEST_TIME)) {
            case host::file_batch::added::yes:
                continue;
            case host::file_batch::added::not_made:
                failed.set(failure::step::make, own, batch.failure());
                break;
            case host::file_batch::added::not_written:
                failed.set(failure::step::write, dir + name, batch.failure());
                break;
            }
        }
        told.failed(i, failed, batch);
    }
    told.finish(batch);
    result r;
    if (told.all()) r.what = wanted.any_missing() ? outcome::missing : outcome::done;
    return r;
}

}  // namespace vordant
