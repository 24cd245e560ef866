// Extracting drivers from a set file: each body read once, in large reads where bodies lie back to
// back, and written behind its header into a new file of its own.
#include "setfile/extract.h"

#include <algorithm>
#include <string_view>

#include "host/host.h"
#include "setfile/driver_file.h"
#include "text/ascii.h"

namespace vordant {

namespace {

bool same_name(const std::array<char, 8>& a, const std::array<char, 8>& b)
{
    return ascii::same_ignoring_case(std::string_view(a.data(), 8), std::string_view(b.data(), 8));
}

// The first finding of each entry that makes its driver unfit to be written.
struct unfit_entries {
    std::vector<finding> first;  // by entry; kind many_managers where there is none
    static void note(void* context, const finding& f)
    {
        auto& u = *static_cast<unfit_entries*>(context);
        const bool about_body = f.kind == finding_kind::negative_addr ||
                                f.kind == finding_kind::small_drvsize || f.kind == finding_kind::outside;
        if (about_body && u.first[static_cast<std::size_t>(f.first)].kind == finding_kind::many_managers)
            u.first[static_cast<std::size_t>(f.first)] = f;
    }
};

// One driver: a new file, its header, its body from the buffer, its date and time.
bool write_driver(const std::string& path, const LIBRARY_HEADER& e, const host::far_block& body,
                  std::size_t at)
{
    host::file f = host::create_new(path);
    if (!f) return false;
    const std::size_t len = body_length(e);
    const bool ok = f.write(&e.dh, sizeof e.dh) == static_cast<std::int64_t>(sizeof e.dh) &&
                    f.write_far(body, at, len) == static_cast<std::int64_t>(len) &&
                    f.set_dos_time(e.date, e.time);
    f.close();
    if (!ok) host::remove(path);
    return ok;
}

}  // namespace

bool extract_drivers(listed_file& set, const std::string& dir, const std::vector<std::array<char, 8>>& wanted,
                     extraction_log& log, std::vector<std::array<char, 8>>& missing)
{
    const directory_view& v = set.view;
    unfit_entries unfit{
        std::vector<finding>(static_cast<std::size_t>(v.present), finding{finding_kind::many_managers})};
    inspect(v, set.spans, &unfit_entries::note, &unfit);

    // The entries taken, in directory order.
    std::vector<std::int32_t> taken;
    std::vector<bool> named(wanted.size(), false);
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = set.entries.get(static_cast<std::size_t>(i));
        bool take = wanted.empty();
        for (std::size_t n = 0; n < wanted.size(); ++n) {
            if (same_name(e.shortname, wanted[n])) {
                named[n] = true;
                take = true;
            }
        }
        if (take) taken.push_back(i);
    }
    bool all = true;
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        if (!named[n]) {
            missing.push_back(wanted[n]);
            all = false;
        }
    }

    // Bodies that lie back to back come in one read of up to the buffer's size; each file is then
    // written from the buffer. The buffer is never smaller than the largest body.
    std::size_t largest = 0;
    for (const std::int32_t i : taken)
        largest = std::max<std::size_t>(largest, body_length(set.entries.get(static_cast<std::size_t>(i))));
    host::far_block buf = host::alloc_far(std::max(largest, host::copy_buffer_bytes()), false);
    if (!buf) buf = host::alloc_far(largest, false);
    std::vector<std::string> written;  // the names made so far, for the names that differ only in case
    for (std::size_t k = 0; k < taken.size();) {
        std::size_t end = k, fill = 0;
        std::int64_t from = 0;
        for (; end < taken.size(); ++end) {
            const LIBRARY_HEADER e = set.entries.get(static_cast<std::size_t>(taken[end]));
            if (unfit.first[static_cast<std::size_t>(taken[end])].kind != finding_kind::many_managers) {
                if (end == k) ++end;  // an unfit one alone
                break;
            }
            const std::size_t len = body_length(e);
            if (end == k) from = e.drvaddr;
            if (end > k && (from + static_cast<std::int64_t>(fill) != e.drvaddr || fill + len > buf.size()))
                break;
            fill += len;
        }
        const bool read = buf && set.contents.seek(from) &&
                          set.contents.read_far(buf, 0, fill) == static_cast<std::int64_t>(fill);
        std::size_t at = 0;
        for (; k < end; ++k) {
            const std::int32_t i = taken[k];
            const LIBRARY_HEADER e = set.entries.get(static_cast<std::size_t>(i));
            const finding& f = unfit.first[static_cast<std::size_t>(i)];
            if (f.kind != finding_kind::many_managers) {
                log.unsound(e, f);
                all = false;
                continue;
            }
            bool safe = false;
            const std::string name = drv_file_name(e.shortname, safe);
            const std::string path = host::locate(dir + name);
            bool stands = host::exists(path);
            for (const std::string& w : written)
                stands = stands || ascii::same_ignoring_case(w, name);
            if (stands) {
                log.exists(e, name);
                all = false;
            } else if (read && write_driver(path, e, buf, at)) {
                written.push_back(name);
                log.written(e, name, safe);
            } else {
                log.failed(e, name);
                all = false;
            }
            at += body_length(e);
        }
    }
    return all;
}

}  // namespace vordant
