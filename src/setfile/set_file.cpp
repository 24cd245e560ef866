// Reading a set file: its header words and its directory into the copy.
#include "setfile/set_file.h"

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

bool set_file::read(const std::string& path)
{
    if (!read_head(path)) return false;
    length();
    return read_directory(0);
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

bool set_file::open(const places& at, std::int16_t room)
{
    if (!read_head(at.found)) {
        failed_.path = at.set_file;
        return false;
    }
    if constexpr (host::runs_meet) {
        if (!file_.identity(identity_)) {
            failed_.set(failure::step::read, at.set_file, file_.failure());
            return false;
        }
    }
    using detail = failure::detail;
    // A negative count is refused as one too large.
    const detail met = !has_version_ || version_ != SET_VERSION ? detail::wrong_version
                       : !has_count_                            ? detail::no_count
                       : count_ < 0 || count_ > MAX_ENTRIES     ? detail::bad_count
                                                                : detail::none;
    if (met != detail::none) {
        failed_.set(failure::step::not_set, at.set_file, {}, met);
        return false;
    }
    return read_directory(room);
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

std::int64_t inspect(const set_file& set, report_fn report, void* context)
{
    host::far_array<body_span> spans;
    if (set.entries_read() > 0 && !spans.allocate(static_cast<std::size_t>(set.entries_read()), false))
        return -1;
    return inspect(set.view(), spans, report, context);
}

fitness fit_to_rewrite(set_file& set, finding& first)
{
    if (set.length() < 0) return fitness::failed;  // the findings of bodies outside the file need it
    struct first_unfit {
        finding& f;
        bool found = false;
        static void note(void* context, const finding& f)
        {
            auto& u = *static_cast<first_unfit*>(context);
            if (u.found || f.kind == finding_kind::overlap || f.kind == finding_kind::many_managers) return;
            u.found = true;
            u.f = f;
        }
    } unfit{first};
    if (inspect(set, &first_unfit::note, &unfit) < 0) return fitness::no_memory;
    return unfit.found ? fitness::unfit : fitness::fit;
}

}  // namespace vordant
