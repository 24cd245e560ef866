// The one way into a set file: its places, its lock and its recovery, its header words and its
// directory into the copy, and the checks of what it is opened for.
#include "setfile/set_file.h"

#include "base/paths.h"
#include "host/names.h"
#include "host/recovery.h"
#include "host/traits.h"

namespace vordant {

bool set_file::start_empty(const std::string& path, std::int16_t room)
{
    path_ = path;
    version_ = SET_VERSION;
    length_ = 0;
    has_version_ = has_count_ = true;
    count_ = read_ = 0;
    room_ = room;
    if (directory_.allocate(static_cast<std::size_t>(room))) return true;
    failed_.set_no_memory(failure::step::read, path_);
    return false;
}

bool set_file::read_head(const std::string& path)
{
    path_ = path;
    file_ = host::open_read(path);
    if (!file_) {
        failed_.set(failure::step::open, path_, file_.failure());
        return false;
    }
    // The version word and the entry count in one read: a file shorter than 4 bytes holds what
    // it holds of them.
    std::uint16_t head[2] = {};
    const std::int64_t got = file_.seek(0) ? file_.read(head, sizeof head) : -1;
    has_version_ = got >= 2;
    has_count_ = got >= 4;
    if (has_version_) version_ = head[0];
    if (has_count_) count_ = static_cast<std::int16_t>(head[1]);
    return true;
}

bool set_file::read_directory(std::int16_t room)
{
    if (!has_count_ || count_ < 0 || count_ > MAX_ENTRIES) return true;
    // The copy of N + 1 entries must stay below 64 KB.
    room_ = static_cast<std::int16_t>(count_ + room > MAX_ENTRIES + 1 ? MAX_ENTRIES + 1 : count_ + room);
    if (room_ > 0 && !directory_.allocate(static_cast<std::size_t>(room_), false)) {
        failed_.set_no_memory(failure::step::read, path_);
        return false;
    }
    // The whole directory in one read; only the slots that it does not fill are cleared.
    const std::int64_t got = count_ > 0 && file_.seek(4)
                                 ? file_.read_far(directory_.bytes_mut(), 0,
                                                  sizeof(LIBRARY_HEADER) * static_cast<std::size_t>(count_))
                                 : 0;
    if (got < 0) failed_.set(failure::step::read, path_, file_.failure());
    read_ = got < 0 ? 0 : static_cast<std::int16_t>(static_cast<std::size_t>(got) / sizeof(LIBRARY_HEADER));
    for (std::int16_t i = read_; i < room_; ++i)
        directory_.put(static_cast<std::size_t>(i), LIBRARY_HEADER{});
    return true;
}

std::int64_t set_file::measured()
{
    const std::int64_t n = file_.length();
    if (n < 0 && !failed_) failed_.set(failure::step::read, path_, file_.failure());
    return n;
}

[[gnu::always_inline]] inline bool set_file::lock_at(host::directory_lock& lock, const places& at,
                                                     const std::string& path)
{
    if (lock.take(at.target, path)) return true;
    // Named as the lock file it is, beside the temporary file.
    failed_.set(failure::step::lock, lock_path(at.temporary), lock.failure());
    return false;
}

[[gnu::always_inline]] inline bool set_file::locate(const std::string& path, const opening& how)
{
    const bool change = how.why == purpose::change;
    host::directory_lock* const take = change && !*how.lock ? how.lock : nullptr;  // taken now
    if (host::locate_reads_directories && take) {
        // Before the lock, only the directory is located: the set file is looked up under it,
        // where a run that made one meanwhile, under a name that differs only in case, made the
        // one that this run reads and replaces. A set file that stands under its name as typed
        // is known here already, and so is the file that it links to.
        const std::size_t cut = path.find_last_of("/\\") + 1;
        const places guess = places_of(path, host::locate(path.substr(0, cut)) + path.substr(cut));
        if (!lock_at(*take, guess, path)) return false;
        at_ = locate_places(path);
        // The name looked up under the lock links into another directory: its lock is the one.
        if (at_.temporary != guess.temporary) {
            if (!lock_at(*take, at_, path)) return false;
            at_ = locate_places(path);
        }
    } else {
        at_ = locate_places(path);
        if (take && !lock_at(*take, at_, path)) return false;
    }
    // A replacement that was stopped halfway (where it goes through a backup) is made whole
    // before the set file is read: by every run, a change under the lock that it takes.
    if (!change || take) host::recover(at_.target, at_.temporary);
    if (change) locate_temporary(at_);
    return true;
}

[[gnu::always_inline]] inline bool set_file::header_checked()
{
    if constexpr (host::runs_meet) {
        if (!file_.identity(identity_)) {
            failed_.set(failure::step::read, at_.set_file, file_.failure());
            return false;
        }
    }
    using detail = failure::detail;
    // A negative count is refused as one too large.
    const detail met = !has_version_ || version_ != SET_VERSION ? detail::wrong_version
                       : !has_count_                            ? detail::no_count
                       : count_ < 0 || count_ > MAX_ENTRIES     ? detail::bad_count
                                                                : detail::none;
    if (met == detail::none) return true;
    failed_.set(failure::step::not_set, at_.set_file, {}, met);
    return false;
}

// Fit to be rewritten by a library run: no finding but overlapping bodies and more than one
// manager, which a rewrite copes with. A file that is no set file is unfit by its first finding.
[[gnu::always_inline]] inline bool set_file::fit()
{
    // The findings of bodies outside the file need its length; a failure there, or the
    // header's, stands.
    const bool header_read = !failed_;
    if (length() < 0) {
        failed_.path = at_.set_file;
        return false;
    }
    class first_unfit final : public finding_events {
    public:
        explicit first_unfit(finding& f) : first(f) {}
        void found(const finding& f) override
        {
            if (seen || f.kind == finding_kind::overlap || f.kind == finding_kind::many_managers) return;
            seen = true;
            first = f;
        }
        finding& first;
        bool seen = false;
    } unfit(first_);
    const check_result checked = inspect(*this, unfit);
    if (checked.what != outcome::done) {
        if (header_read) failed_ = checked.failed;
        return false;
    }
    if (unfit.seen) failed_.set(failure::step::check, at_.set_file, {});
    return !failed_;
}

bool set_file::open(const std::string& path, const opening& how)
{
    if (!locate(path, how)) return false;
    missing_ = how.may_be_missing && !host::exists(at_.found);
    if (missing_) return start_empty(path, how.room);
    if (!read_head(at_.found)) {
        failed_.path = path;
        return false;
    }
    if (how.why < purpose::check) {
        // As it stands: the length and the directory, whatever the header words say.
        length();
        if (read_directory(0) && !failed_ && how.why == purpose::take_out && !is_set_file())
            failed_.what = failure::step::not_set;
        if (failed_) failed_.path = path;
        return !failed_;
    }
    const bool header = header_checked();
    if (header && !read_directory(how.room)) return false;
    if (!how.whole) return header;
    // A directory whose read failed is that failure, with its reason, not a directory cut short.
    if (header && failed_) return false;
    if (!header && failed_.what != failure::step::not_set) return false;
    return fit();
}

directory_view set_file::view() const
{
    directory_view v;
    v.length = length_;
    v.has_version = has_version_;
    v.version = version_;
    v.has_count = has_count_;
    v.count = count_;
    v.present = read_;
    v.entries = &directory_;
    return v;
}

check_result inspect(const set_file& set, finding_events& events)
{
    check_result r;
    host::far_array<body_span> spans;
    if (set.entries_read() > 0 && !spans.allocate(static_cast<std::size_t>(set.entries_read()), false)) {
        r.failed.set_no_memory(failure::step::check, set.at().set_file);
        return r;
    }
    r.what = outcome::done;
    r.uncovered = inspect(set.view(), spans, events);
    return r;
}

}  // namespace vordant
