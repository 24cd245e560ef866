// The host layer's core, the same on every host: the table of open files with their positions,
// the loops that move whole counts, the temporary file's rule and its owner, the replacement,
// the lock, far memory and program data, the fault seam's checks, the endings and the ending.
#include <array>
#include <cstring>

#include "host/backup.h"
#include "host/body_copy.h"
#include "host/directory_lock.h"
#include "host/far_memory.h"
#include "host/file.h"
#include "host/file_batch.h"
#include "host/names.h"
#include "host/process.h"
#include "host/program_data.h"
#include "host/reason.h"
#include "host/recovery.h"
#include "host/seam.h"
#include "host/system.h"
#include "host/temporary_file.h"
#include "host/traits.h"

namespace host {
namespace {

// Reads and writes are positioned, so a seek only sets the position kept here. The table holds
// the run's own files and those of a batch that are open until they are named.
struct slot {
    sys::handle h = 0;
    std::int64_t pos = 0;
    bool open = false;
};
std::array<slot, 8 + sys::batch_open_files> slots;
std::size_t lowest_free = 0;  // no slot below it is free

slot* find(int s)
{
    if (s < 0 || static_cast<std::size_t>(s) >= slots.size() || !slots[static_cast<std::size_t>(s)].open)
        return nullptr;
    return &slots[static_cast<std::size_t>(s)];
}

// A slot for h; when all are taken, h is closed and -1 returned.
int take(sys::handle h)
{
    for (std::size_t i = lowest_free; i < slots.size(); ++i) {
        if (!slots[i].open) {
            slots[i] = {h, 0, true};
            lowest_free = i + 1;
            return static_cast<int>(i);
        }
    }
    sys::close(h);
    return -1;
}

// The system's reason for the call that has just failed.
reason in_system() { return {reason::kind::system, sys::error_code()}; }

// The seam's check of a host call: true when the test build fails this one, its reason then in
// `why`. Out of line in the test build, whose MS-DOS code segment has room for one copy; in the
// program it is false, so that no call and no name is left of it (on MS-DOS 1 KB of code).
#ifdef VORDANT_FAULTS
[[gnu::noinline]]
#endif
bool injected(const char* name, reason& why)
{
    if (!seam::fail(name)) return false;
    why = {reason::kind::injected};
    return true;
}

// The check of a call whose failure has no owner to keep its reason.
bool injected(const char* name)
{
    reason none;
    return injected(name, none);
}

// Moves n bytes at the slot's position through `step` (one system transfer of at most the
// count it is given, from the offset it is given). A read stops at the end of the file; a write
// that moves nothing stops where the disk is full.
template <class Step>
std::int64_t move_all(int s, reason& why, std::size_t n, bool reading, Step step)
{
    slot* f = find(s);
    if (!f) return -1;
    std::size_t done = 0;
    while (done < n) {
        const std::int64_t got = step(f->h, done, n - done, f->pos + static_cast<std::int64_t>(done));
        if (got < 0) why = in_system();
        if (got < 0 && reading) return -1;
        if (got == 0) why = {reading ? reason::kind::ends_early : reason::kind::disk_full};
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    f->pos += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
}

// The trace of an operation on a path, or on two (the crash checker's record of the run).
void trace_path(seam::op what, std::intptr_t h, const std::string& path)
{
    seam::trace(what, h, 0, path.c_str(), path.size());
}

void trace_paths(seam::op what, const std::string& from, const std::string& to)
{
    if constexpr (seam::counts_calls) {
        const std::string both = from + '\0' + to;
        seam::trace(what, -1, 0, both.data(), both.size());
    }
}

// The endings held for as long as it lives.
class endings_held {
public:
    endings_held() { sys::hold_endings(); }
    ~endings_held() { sys::release_endings(); }
    endings_held(const endings_held&) = delete;
    endings_held& operator=(const endings_held&) = delete;
};

// The endings' registry: the names of the files that the run owns, which the handler of the
// endings reads through sys::ending. Changed with the endings held.
std::array<std::string, sys::ending_state::temporary_files> owned_names;

// The place that the name of a batch's file takes in the registry, with the file it names, or -1
// when they are all taken. `name` must stand for as long as the place is held.
int own_place(const char* name, const file_identity& id)
{
    for (int i = sys::ending_state::temporary_files; i < sys::ending_state::files; ++i) {
        if (!sys::ending.owned[i]) {
            if constexpr (runs_meet) {
                sys::ending.owned_device[i] = id.device;
                sys::ending.owned_inode[i] = id.inode;
            }
            sys::ending.owned[i] = name;
            return i;
        }
    }
    return -1;
}

// A temporary file's place, its name kept by the registry itself (the object may move).
int own(const std::string& path, const file_identity& id)
{
    for (int i = 0; i < sys::ending_state::temporary_files; ++i) {
        if (!sys::ending.owned[i]) {
            owned_names[static_cast<std::size_t>(i)] = path;
            sys::ending.owned_device[i] = id.device;
            sys::ending.owned_inode[i] = id.inode;
            sys::ending.owned[i] = owned_names[static_cast<std::size_t>(i)].c_str();
            return i;
        }
    }
    return -1;
}

void disown(int& place)
{
    if (place >= 0) sys::ending.owned[place] = nullptr;
    place = -1;
}

}  // namespace

file& file::operator=(file&& other) noexcept
{
    if (this != &other) {
        close();
        slot_ = other.slot_;
        why_ = other.why_;
        other.slot_ = -1;
    }
    return *this;
}

std::int64_t file::read(void* buf, std::size_t n)
{
    if (injected("read", why_)) return -1;
    return move_all(slot_, why_, n, true,
                    [buf](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        return sys::read_at(h, static_cast<char*>(buf) + done, left, pos);
                    });
}

std::int64_t file::write(const void* buf, std::size_t n)
{
    if (injected("write", why_)) n /= 2;  // a full disk: only part of it goes out
    return move_all(slot_, why_, n, false,
                    [buf](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        const char* from = static_cast<const char*>(buf) + done;
                        const std::int64_t put = sys::write_at(h, from, left, pos);
                        if (put > 0)
                            seam::trace(seam::op::write, h, pos, from, static_cast<std::size_t>(put));
                        return put;
                    });
}

std::int64_t file::read_far(far_block& b, std::size_t at, std::size_t n)
{
    if (injected("read", why_)) return -1;
    return move_all(slot_, why_, n, true,
                    [&b, at](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        return sys::read_far_at(h, b.base(), at + done, left, pos);
                    });
}

std::int64_t file::write_far(const far_block& b, std::size_t at, std::size_t n)
{
    if (injected("write", why_)) n /= 2;
    return move_all(
        slot_, why_, n, false, [&b, at](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
            const std::int64_t put = sys::write_far_at(h, b.base(), at + done, left, pos);
            if (put > 0)
                seam::trace_far(seam::op::write, h, pos, b.base(), at + done, static_cast<std::size_t>(put));
            return put;
        });
}

bool body_copy::run()
{
    if (planned_ == 0) return true;
    const std::size_t n = planned_;
    planned_ = 0;
    if constexpr (sys::runs_copy_steps) {
        // The system half's own loop, the seam's checks inside it.
        const slot* in = find(from_.slot_);
        const slot* out = find(to_.slot_);
        switch (sys::copy_steps(in ? in->h : -1, out ? out->h : -1, buf_.base(), size_, steps_, n)) {
        case sys::steps_end::done:
            return true;
        case sys::steps_end::failed:
            why_ = in_system();
            break;
        case sys::steps_end::injected:
            why_ = {reason::kind::injected};
            break;
        case sys::steps_end::short_read:
            why_ = {reason::kind::ends_early};
            break;
        case sys::steps_end::short_write:
            why_ = {reason::kind::disk_full};
            break;
        }
        return false;
    }
    // A seek and a transfer a step, each a host call of its own; a copy step a read and a write
    // for each filling of the buffer.
    const auto move = [this](bool writing, std::int64_t pos, std::size_t at, std::size_t len) {
        file& f = writing ? to_ : from_;
        const std::int64_t moved = !f.seek(pos) ? -1
                                   : writing    ? f.write_far(buf_, 0, len)
                                                : f.read_far(buf_, at, len);
        if (moved == static_cast<std::int64_t>(len)) return true;
        why_ = f.failure();
        return false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const step& s = steps_[i];
        if (s.at != step::copy) {
            if (!move(s.at == step::write, s.pos, s.at, s.len)) return false;
            continue;
        }
        for (std::size_t done = 0; done < s.len;) {
            const std::size_t piece = s.len - done < size_ ? s.len - done : size_;
            if (!move(false, s.pos + static_cast<std::int64_t>(done), 0, piece) ||
                !move(true, s.to + static_cast<std::int64_t>(done), 0, piece))
                return false;
            done += piece;
        }
    }
    return true;
}

bool file::seek(std::int64_t offset)
{
    if (injected("seek", why_)) return false;
    slot* f = find(slot_);
    if (!f || offset < 0) {
        why_ = {};
        return false;
    }
    f->pos = offset;
    return true;
}

std::int64_t file::length()
{
    if (injected("length", why_)) return -1;
    const slot* f = find(slot_);
    const std::int64_t n = f ? sys::size(f->h) : -1;
    if (n < 0) why_ = in_system();
    return n;
}

namespace {

// A system call's success, its reason kept in `why` when it failed.
bool noted(bool ok, reason& why)
{
    if (!ok) why = in_system();
    return ok;
}

}  // namespace

bool file::flush()
{
    if (injected("flush", why_)) return false;
    const slot* f = find(slot_);
    if (!f || !noted(sys::sync(f->h), why_)) return false;
    seam::trace(seam::op::sync, f->h, 0, nullptr, 0);
    return true;
}

bool file::dos_time(std::uint16_t& date, std::uint16_t& time)
{
    if (injected("file_time", why_)) return false;
    const slot* f = find(slot_);
    return f && noted(sys::dos_time(f->h, date, time), why_);
}

bool file::set_dos_time(std::uint16_t date, std::uint16_t time)
{
    if (injected("set_time", why_)) return false;
    const slot* f = find(slot_);
    return f && noted(sys::set_dos_time(f->h, date, time), why_);
}

bool file::identity(file_identity& id)
{
    if (injected("identity", why_)) return false;
    const slot* f = find(slot_);
    return f && noted(sys::identity_of(f->h, id), why_);
}

void file::close()
{
    if (slot* f = find(slot_)) {
        seam::trace(seam::op::close, f->h, 0, nullptr, 0);
        sys::close(f->h);
        *f = slot{};
        if (static_cast<std::size_t>(slot_) < lowest_free) lowest_free = static_cast<std::size_t>(slot_);
    }
    slot_ = -1;
}

file open_read(const std::string& path)
{
    sys::handle h;
    file f;
    bool not_regular = false;
    if (injected("open_read", f.why_) || !noted(sys::open_read(path, h, not_regular), f.why_)) {
        if (not_regular) f.why_ = {reason::kind::not_regular};
        return f;
    }
    return file(take(h));
}

bool exists(const std::string& path) { return sys::exists(path); }

bool same_file(const std::string& a, const std::string& b) { return sys::same_file(a, b); }

std::string reason_text(reason r)
{
    static const char* const words[] = {
        "no reason known",
        "",
        "the disk is full",
        "the file ends before its data do",
        "something other than a file of its own stands under the name",
        "it is read-only",
        "not enough memory",
        "it is not a regular file",
        "another run is writing it",
        "it was changed by another program since it was read",
        "a fault of the test build",
    };
    static_assert(sizeof words / sizeof words[0] == static_cast<std::size_t>(reason::kind::injected) + 1);
    if (r.what == reason::kind::system) return sys::error_text(r.code);
    return words[static_cast<std::size_t>(r.what)];
}

std::string locate(const std::string& path) { return sys::locate(path); }

std::string link_target(const std::string& path) { return sys::link_target(path); }

bool is_directory(const std::string& path) { return !injected("is_directory") && sys::is_directory(path); }

bool is_readonly(const std::string& path) { return !injected("is_readonly") && sys::is_readonly(path); }

temporary_file::temporary_file(temporary_file&& other) noexcept
    : contents_(static_cast<file&&>(other.contents_)),
      path_(static_cast<std::string&&>(other.path_)),
      own_(other.own_),
      owned_(other.owned_)
{
    other.path_.clear();
    other.owned_ = -1;
}

namespace {

// Opens what stands under the temporary name as the run's own, with the endings held: only a
// regular file with this one name and no link, which no other run holds, and which is not
// another user's. Another user's leftover, which that user may hold open and so write into the
// new set file through, goes, and the file is made anew, where the run may remove it. Anything
// else is left exactly as it was, and `why` says what stands there.
bool open_own(const std::string& path, sys::handle& h, file_identity& id, reason& why)
{
    bool made_anew = false;
    const auto remake = [&] {
        made_anew = true;
        trace_path(seam::op::unlink, -1, path);
        return noted(sys::remove(path), why);
    };
    for (;;) {
        if (!sys::open_as_is(path, h)) {
            // Another user's file that this run may not even open (its mode keeps it out).
            const reason refused = in_system();
            if (!made_anew && sys::is_foreign_file(path) && remake()) continue;
            why = refused;
            return false;
        }
        trace_path(seam::op::open, h, path);
        // The file's own lock first: a file that another run holds is that run's, and nothing of
        // it is looked at or changed. Then what the name names, under the lock.
        bool held = true;
        reason not_held;
        if constexpr (runs_meet) {
            bool busy = false;
            held = sys::hold(h, busy);
            if (!held) not_held = busy ? reason{reason::kind::in_use} : in_system();
        }
        const sys::object_seen seen = sys::look_at(h, path);
        const bool one_file = seen.regular && !seen.link && seen.names == 1;
        if (one_file && held && seen.foreign && !made_anew) {
            sys::close(h);
            if (remake()) continue;
            return false;
        }
        if (!one_file || seen.foreign || !held) {
            sys::close(h);
            why = !held && one_file ? not_held : reason{reason::kind::not_own};
            return false;
        }
        if constexpr (runs_meet) {
            if (!noted(sys::identity_of(h, id), why)) {
                sys::close(h);
                return false;
            }
        }
        return true;
    }
}

}  // namespace

temporary_file temporary_file::create(const std::string& path)
{
    temporary_file t;
    reason& why = t.contents_.why_;
    if (injected("open_rw_create", why)) return t;
    if (sys::is_readonly(path)) {
        why = {reason::kind::read_only};
        return t;
    }
    // Held from the open to the registration: no moment lies between making the file and
    // registering it for removal.
    const endings_held held;
    sys::handle h;
    if (!open_own(path, h, t.own_, why)) return t;
    t.owned_ = own(path, t.own_);
    const bool taken = t.owned_ >= 0 && noted(sys::take_over(h), why);
    if (taken) seam::trace(seam::op::truncate, h, 0, nullptr, 0);
    const int s = taken ? take(h) : (sys::close(h), -1);
    if (s < 0) {
        if (t.owned_ >= 0) sys::remove_name(path.c_str(), t.own_.device, t.own_.inode);
        disown(t.owned_);
        return t;
    }
    t.contents_ = file(s);
    t.path_ = path;
    return t;
}

bool temporary_file::adopt_attributes(const std::string& like)
{
    const slot* f = find(contents_.slot_);
    if (injected("adopt_attributes", contents_.why_)) return false;
    return f && noted(sys::adopt_attributes(f->h, like), contents_.why_);
}

bool temporary_file::replace(const std::string& set, const file_identity& read)
{
    if (sys::closes_before_rename) contents_.close();
    if (injected("replace", contents_.why_)) return false;
    const endings_held held;
    if constexpr (runs_meet) {
        // Compare, then swap: only this run's own file, under its name, takes the place of the
        // very file that the run read (or of none, where none stood). While the temporary name
        // names this file, which the run holds, no other run can rename anything over the set
        // file, so the two are one step for every other run.
        file_identity now;
        if (!noted(sys::identity_at(set, now), contents_.why_)) return false;
        if (now != read || !sys::names_file(path_, own_)) {
            contents_.why_ = {reason::kind::changed};
            return false;
        }
    }
    bool done;
    if (sys::renames_over()) {
        // As it is issued (the host may sync after it), where the host does not trace its steps.
        if (!sys::traces_renames) trace_paths(seam::op::replace, path_, set);
        done = sys::replace(path_, set);
    } else {
        // No rename over a file: the set file steps aside to a backup name first, and an ending
        // on the way makes it whole again.
        sys::ending.replacing = set.c_str();
        sys::ending.replaced_by = path_.c_str();
        done = backup::replace(path_, set);
        sys::ending.replacing = nullptr;
        sys::ending.replaced_by = nullptr;
    }
    if (!noted(done, contents_.why_)) return false;
    sys::ending.replaced = true;
    disown(owned_);
    path_.clear();
    contents_.close();  // the hold of the file goes with its handle, now that it is the set file
    return true;
}

temporary_file& temporary_file::operator=(temporary_file&& other) noexcept
{
    if (this != &other) {
        discard();
        contents_ = static_cast<file&&>(other.contents_);
        path_ = static_cast<std::string&&>(other.path_);
        own_ = other.own_;
        owned_ = other.owned_;
        other.path_.clear();
        other.owned_ = -1;
    }
    return *this;
}

void temporary_file::discard()
{
    // Where the host lets it, the file is removed while the run still holds it, so that no other
    // run can have taken it over between the two.
    if (sys::closes_before_rename || path_.empty()) contents_.close();
    if (path_.empty() || seam::fail("remove")) {
        contents_.close();
        return;
    }
    const endings_held held;
    // Only the file that the run made or took: a name that no longer names it is left alone, and
    // so is a read-only file where the host cannot tell (MS-DOS removes none); the run's own goes
    // whatever mode it took from the set file.
    bool known = false;
    bool still_own = true;
    if constexpr (runs_meet) {
        known = own_.present;
        still_own = !known || sys::names_file(path_, own_);
    }
    if (!still_own) {
        disown(owned_);
    } else if (!known && sys::is_readonly(path_)) {
        // left, and still registered: an ending tries it once more
    } else {
        trace_path(seam::op::unlink, -1, path_);
        if (sys::remove(path_)) disown(owned_);
    }
    path_.clear();
    contents_.close();
}

#ifndef VORDANT_UNNAMED_FILES
// A host without files that have no name: a batch makes its files under names of their own.
bool sys::create_unnamed(const std::string&, handle&) { return false; }
bool sys::link_unnamed(handle, const std::string&) { return false; }
#endif
#ifndef VORDANT_SYNCS_ALL
// A host without one call for a whole file system: a batch flushes each of its files.
bool sys::sync_all(handle) { return false; }
#endif

struct file_batch::member {
    file out;        // open until it is named (on MS-DOS, until it is written)
    int owned = -1;  // its place in the endings' registry, while it stands under `own`
    std::uint32_t tag = 0;
    batch_end how = batch_end::not_durable;
    reason why;
    std::string own;   // its name of its own until it takes `name`; empty where it has none
    std::string name;  // the name it is to take, as typed until its batch is named
};

file_batch::file_batch(batch_log& log) : log_(log) {}

file_batch::~file_batch()
{
    for (std::size_t k = 0; k < count_; ++k)
        drop(files_[k]);
}

file_batch::added file_batch::add(std::uint32_t tag, const std::string& own, const std::string& name,
                                  const far_block& b, std::size_t n, std::uint16_t date, std::uint16_t time)
{
    if (!files_) {
        room_ = sys::batch_room();
        files_ = std::make_unique<member[]>(room_);
    }
    if (count_ == room_ || named_ == static_cast<std::size_t>(sys::batch_named_files)) this->name();
    for (bool again = true;; again = false) {
        member& f = files_[count_];
        f.tag = tag;
        f.name = name;
        const added made = make(f, own, b, n, date, time);
        if (made == added::yes) {
            ++count_;
            return made;
        }
        drop(f);
        // Where the system may have no handle left for it, or a file of the batch stands under the
        // name of its own (that name in another case, where the system finds names in any case),
        // it is made again once the batch has been named.
        if (made == added::not_written || !again || count_ == 0) return made;
        this->name();
    }
}

file_batch::added file_batch::make(member& f, const std::string& own, const far_block& b, std::size_t n,
                                   std::uint16_t date, std::uint16_t time)
{
    f.own.clear();
    if (injected("create_new", why_)) return added::not_made;
    sys::handle h;
    if (sys::has_unnamed_files && sys::create_unnamed(f.name, h)) {
        // A file without a name needs no ending to remove it: it vanishes with the run.
        trace_path(seam::op::unnamed, h, f.name);
    } else {
        // Held from the making to the registration: no moment lies between them. (add names the
        // batch before its files under names of their own fill the registry's places.)
        const endings_held held;
        bool made;
        if constexpr (locate_reads_directories)
            made = sys::create_new(sys::locate(own), h);
        else
            made = sys::create_new(own, h);
        if (!noted(made, why_)) return added::not_made;
        trace_path(seam::op::create, h, own);
        file_identity id;
        if constexpr (runs_meet)
            if (!sys::identity_of(h, id)) id = {};  // removed by its name alone
        f.own = own;
        f.owned = own_place(f.own.c_str(), id);
        ++named_;
    }
    f.out = file(take(h));
    if (!f.out) {
        why_ = {reason::kind::no_memory};  // no place in the table of open files
        return added::not_made;
    }
    // Written whole and dated at once.
    if (f.out.write_far(b, 0, n) != static_cast<std::int64_t>(n) || !f.out.set_dos_time(date, time)) {
        why_ = f.out.failure();
        return added::not_written;
    }
    if (sys::closes_before_rename) f.out.close();  // MS-DOS: its close writes its directory entry
    return added::yes;
}

// Gives the file its name, where nothing stands under it: false when it cannot, its reason kept.
bool file_batch::give(member& f)
{
    if (sys::has_unnamed_files && f.own.empty()) {
        const slot* s = find(f.out.slot_);
        if (injected("rename_new", f.why) || !s || !noted(sys::link_unnamed(s->h, f.name), f.why))
            return false;
        trace_path(seam::op::link, s->h, f.name);
        return true;
    }
    f.out.close();
    if (injected("rename_new", f.why)) return false;
    // Held from the rename to the registry's letting it go: an ending never removes the name
    // that the file has just taken.
    const endings_held held;
    if (!noted(sys::move_new(f.own, f.name), f.why)) return false;
    if (!sys::traces_renames) trace_paths(seam::op::rename, f.own, f.name);
    disown(f.owned);
    f.own.clear();
    --named_;
    return true;
}

void file_batch::name()
{
    if (count_ == 0) return;
    // The data of every file durable first, so that no name is given to a file that a power cut
    // could still leave partial.
    reason why;
    bool durable = true;
    if constexpr (sys::syncs_all) {
        const slot* s = find(files_[0].out.slot_);
        durable = !injected("flush", why) && noted(sys::sync_all(s ? s->h : -1), why);
        if (durable) seam::trace(seam::op::sync_all, -1, 0, nullptr, 0);
    }
    for (std::size_t k = 0; k < count_ && durable && !sys::syncs_all; ++k) {
        durable = files_[k].out.flush();
        if (!durable) why = files_[k].out.failure();
    }
    // Then the names, each found as the host finds it after the names given before it; and those
    // given made durable together.
    const std::string* last = nullptr;
    for (std::size_t k = 0; k < count_; ++k) {
        member& f = files_[k];
        f.how = batch_end::not_durable;
        f.why = why;
        if (durable) {
            if constexpr (locate_reads_directories) f.name = sys::locate_new(f.name);
            f.how = give(f) ? batch_end::named : batch_end::not_named;
            if (f.how == batch_end::named) last = &f.name;
        }
        drop(f);
    }
    if (last) sys::commit_dir(*last);
    const std::size_t told = count_;
    count_ = 0;
    for (std::size_t k = 0; k < told; ++k) {
        const member& f = files_[k];
        log_.ended(f.tag, f.how, f.name, f.how == batch_end::named ? reason{} : f.why);
    }
}

void file_batch::drop(member& f)
{
    // A file without a name vanishes with its handle; one under its own name goes by that name,
    // where the name still names it (or by its name alone, where the registry had no place or runs
    // cannot meet: MS-DOS keeps no identity).
    f.out.close();
    if (f.own.empty()) return;
    const endings_held held;
    if (!seam::fail("remove")) {
        trace_path(seam::op::unlink, -1, f.own);
        const bool placed = runs_meet && f.owned >= 0;
        sys::remove_name(f.own.c_str(), placed ? sys::ending.owned_device[f.owned] : 0,
                         placed ? sys::ending.owned_inode[f.owned] : 0);
    }
    disown(f.owned);
    f.own.clear();
    --named_;
}

directory_lock& directory_lock::operator=(directory_lock&& other) noexcept
{
    if (this != &other) {
        release();
        lock_ = other.lock_;
        held_ = other.held_;
        no_turn_ = other.no_turn_;
        told_ = other.told_;
        why_ = other.why_;
        other.held_ = false;
    }
    return *this;
}

void directory_lock::release()
{
    if (!held_) return;
    held_ = false;
    if (no_turn_) {
        no_turn_ = false;
        return;
    }
    // Giving the lock up removes its lock file, where the host has one: a host call of its own,
    // whose failure leaves a lock file that no run holds, which the next run takes and removes.
    if (seam::fail("remove"))
        sys::close_lock(lock_);
    else
        sys::unlock(lock_);
}

bool directory_lock::take(const std::string& file, const std::string& shown)
{
    release();
    if (injected("lock_dir_of", why_)) return false;
    switch (sys::lock_directory_of(file, lock_, told_, shown)) {
    case sys::lock_end::taken:
        held_ = true;
        break;
    case sys::lock_end::failed:
        why_ = in_system();
        break;
    case sys::lock_end::not_own:
        why_ = {reason::kind::not_own};
        break;
    case sys::lock_end::no_turn:
        held_ = no_turn_ = true;
        why_ = in_system();
        break;
    }
    return held_;
}

void recover(const std::string& set, const std::string& temp)
{
    if (!sys::renames_over()) backup::recover(set, sys::locate(temp));
}

bool slash_is_root() { return sys::slash_is_root(); }

void arguments(int& argc, char**& argv) { sys::arguments(argc, argv); }

void start() { sys::start(); }

void out(std::string_view text) { sys::out(text); }

void error_out(std::string_view text) { sys::error_out(text); }

int read_key() { return injected("read_key") ? -1 : sys::read_key(); }

void exit(int status)
{
    seam::finish();
    sys::terminate(status & 0xFF);
}

far_block& far_block::operator=(far_block&& other) noexcept
{
    if (this != &other) {
        reset();
        base_ = other.base_;
        size_ = other.size_;
        other.base_ = 0;
    }
    return *this;
}

void far_block::reset()
{
    if (base_) sys::free_far(base_);
    base_ = 0;
    size_ = 0;
}

far_block far_block::adopt(std::uintptr_t base, std::size_t size)
{
    far_block b;
    if (base) {
        b.base_ = base;
        b.size_ = size;
    }
    return b;
}

std::size_t copy_buffer_bytes() { return sys::copy_buffer_bytes(); }

far_block alloc_far(std::size_t bytes, bool zeroed)
{
    if (injected("alloc")) return {};
    return far_block::adopt(sys::alloc_far(bytes, zeroed), bytes);
}

void far_load(const far_block& b, std::size_t at, void* to, std::size_t n)
{
    sys::far_load(b.base(), at, to, n);
}

void far_store(far_block& b, std::size_t at, const void* from, std::size_t n)
{
    sys::far_store(b.base(), at, from, n);
}

void far_move(far_block& b, std::size_t to, std::size_t from, std::size_t n)
{
    if (to != from && n > 0) sys::far_move(b.base(), to, from, n);
}

std::size_t far_find(const far_block& b, std::size_t first, std::size_t end, std::size_t stride,
                     const far_key* keys, std::size_t key_count)
{
    return first < end ? sys::far_find(b.base(), first, end, stride, keys, key_count) : end;
}

void far_lengths(const far_block& b, std::size_t first, std::size_t count, std::size_t stride,
                 std::size_t length_at, std::uint16_t bias, std::size_t& total, std::size_t& largest)
{
    total = largest = 0;
    if (count > 0)
        sys::far_lengths(b.base(), first * stride + length_at, count, stride, bias, total, largest);
}

std::size_t far_chain(far_block& b, std::size_t first, std::size_t last, std::size_t stride,
                      std::size_t offset_at, std::size_t length_at, std::uint16_t bias, far_run& run)
{
    if (first >= last) return first;
    // The length is reached from the offset's place.
    return first + sys::far_chain(b.base(), first * stride + offset_at, last - first, stride,
                                  length_at - offset_at, bias, run);
}

namespace {

// The program file opened at the place of the program data `data` + at; empty where the data
// lies in memory (then `in_memory` is set) or when it cannot be opened.
file open_program_data(const void* data, std::size_t at, bool& in_memory)
{
    std::string path;
    std::int64_t offset = 0;
    in_memory = !sys::program_data_place(data, path, offset);
    if (in_memory) return {};
    file f = open_read(path);
    if (f && !f.seek(offset + static_cast<std::int64_t>(at))) f.close();
    return f;
}

}  // namespace

bool read_program_data(const void* data, std::size_t at, void* to, std::size_t n)
{
    bool in_memory;
    file f = open_program_data(data, at, in_memory);
    if (in_memory) {
        std::memcpy(to, static_cast<const std::uint8_t*>(data) + at, n);
        return true;
    }
    return f && f.read(to, n) == static_cast<std::int64_t>(n);
}

bool read_program_data(const void* data, std::size_t at, far_block& to, std::size_t n)
{
    bool in_memory;
    file f = open_program_data(data, at, in_memory);
    if (in_memory) {
        far_store(to, 0, static_cast<const std::uint8_t*>(data) + at, n);
        return true;
    }
    return f && f.read_far(to, 0, n) == static_cast<std::int64_t>(n);
}

sys::ending_state sys::ending;

bool sys::ending_passes()
{
    hold_endings();
    bool passes = ending.replaced;
    for (const char* owned : ending.owned)
        passes = passes && !owned;
    release_endings();
    return passes;
}

void sys::clean_up()
{
    hold_endings();
    if (const char* set = ending.replacing; set && ending.replaced_by)
        backup::recover(set, ending.replaced_by);
    for (int i = 0; i < ending_state::files; ++i)
        if (const char* owned = ending.owned[i])
            remove_name(owned, ending.owned_device[i], ending.owned_inode[i]);
    if (const char* lock = ending.lock_file) remove_name(lock, ending.lock_device, ending.lock_inode);
    restore_console();
}

void sys::interrupted()
{
    clean_up();
    end_now(1);
}

}  // namespace host
