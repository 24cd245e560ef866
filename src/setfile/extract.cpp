// Extracting drivers from a set file: each body read once and written behind its header into a new
// file of its own, the files of a batch made durable and named together.
#include "setfile/extract.h"

#include <string_view>

#include "host/host.h"
#include "setfile/body_place.h"
#include "setfile/driver_file.h"

namespace vordant {

namespace {

// The entries of an extraction told in directory order, though the drivers of a batch are told
// only as it is named: an entry that is not written while drivers before it wait in the batch
// waits behind them. At most `most_waiting` wait; then the batch is named.
class telling final : public host::batch_log {
public:
    static constexpr std::size_t most_waiting = 16;

    telling(set_file& set, extraction_log& log) : set_(set), log_(log) {}
    telling(const telling&) = delete;
    telling& operator=(const telling&) = delete;

    void ended(std::uint32_t tag, host::batch_end how, const std::string& name, host::reason why) override
    {
        const auto i = static_cast<std::int32_t>(tag);
        tell_waiting(i);
        const LIBRARY_HEADER e = set_.directory().get(static_cast<std::size_t>(i));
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

    // Entry i is not written: unsound (no failure; its finding is found again when it is told), or
    // `f`. Told at once where no driver waits in `batch`, else after those.
    void not_written(std::int32_t i, failure&& f, host::file_batch& batch)
    {
        all_ = false;
        if (batch.size() == 0) {
            tell_waiting(-1);
            tell(i, f);
            return;
        }
        waiting_.push_back({i, static_cast<failure&&>(f)});
        if (waiting_.size() == most_waiting) finish(batch);
    }

    // The batch named, and every entry that waits told.
    void finish(host::file_batch& batch)
    {
        batch.name();
        tell_waiting(-1);
    }

    bool all() const { return all_; }

private:
    struct left_out {
        std::int32_t entry;
        failure why;
    };

    // Every waiting entry before entry `before` told (-1: all of them).
    void tell_waiting(std::int32_t before)
    {
        std::size_t k = 0;
        for (; k < waiting_.size() && (before < 0 || waiting_[k].entry < before); ++k)
            tell(waiting_[k].entry, waiting_[k].why);
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(k));
    }

    void tell(std::int32_t i, const failure& f)
    {
        const LIBRARY_HEADER e = set_.directory().get(static_cast<std::size_t>(i));
        // A driver is written only where the integrity check finds nothing of its body; the
        // first finding says why not.
        if (!f)
            log_.unsound(e, body_findings_of(e, i, set_.view().length).found[0]);
        else
            log_.failed(e, f);
    }

    set_file& set_;
    extraction_log& log_;
    std::vector<left_out> waiting_;
    bool all_ = true;
};

}  // namespace

bool extract_drivers(set_file& set, const std::string& dir, entry_selection& wanted, extraction_log& log)
{
    const directory_view v = set.view();
    telling told(set, log);
    // Declared after the block it writes from and the log it tells, so that it goes first.
    host::far_block body;
    host::file_batch batch(told);
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = set.directory().get(static_cast<std::size_t>(i));
        if (!wanted.takes(i, e.shortname)) continue;
        if (body_findings_of(e, i, v.length).count > 0) {
            told.not_written(i, {}, batch);
            continue;
        }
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
        told.not_written(i, static_cast<failure&&>(failed), batch);
    }
    told.finish(batch);
    return told.all() && !wanted.any_missing();
}

}  // namespace vordant
