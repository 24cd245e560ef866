// The bodies of the calls of include/vordant.h: each runs the core's own calls, those the command
// line's front runs, and keeps what it ended in on the handle, with the lines the front words.
#include "api/calls.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "front/cmdline.h"
#include "front/failures.h"
#include "front/finding_words.h"
#include "front/library_runs.h"
#include "front/status.h"
#include "host/directory_lock.h"
#include "host/file.h"
#include "host/library.h"
#include "host/reason.h"
#include "images/families.h"
#include "rewrite/library.h"
#include "rewrite/operations.h"
#include "setfile/body_place.h"
#include "setfile/driver_file.h"
#include "setfile/extract.h"
#include "setfile/manager_policy.h"
#include "setfile/places.h"
#include "setfile/search.h"
#include "setfile/selection.h"
#include "setfile/set_file.h"
#include "text/line.h"

using namespace vordant;

// The scales of the header are the core's, value for value.
static_assert(VORDANT_STEP_OPEN == static_cast<int>(failure::step::open));
static_assert(VORDANT_STEP_LOCK == static_cast<int>(failure::step::lock));
static_assert(VORDANT_STEP_NAME == static_cast<int>(failure::step::name));
static_assert(VORDANT_STEP_NOT_SET == static_cast<int>(failure::step::not_set));
static_assert(VORDANT_STEP_REFUSED == static_cast<int>(failure::step::refused));
static_assert(VORDANT_STEP_PLAN == static_cast<int>(failure::step::plan));
static_assert(VORDANT_FINDING_WRONG_VERSION == static_cast<int>(finding_kind::wrong_version));
static_assert(VORDANT_FINDING_CUT_SHORT == static_cast<int>(finding_kind::cut_short));
static_assert(VORDANT_FINDING_MANY_MANAGERS == static_cast<int>(finding_kind::many_managers));

struct vordant_set {
    std::string path;     // the set file, as the command line would be given it
    std::string scratch;  // a handle of memory: the directory of its file
    // What the last read found.
    std::vector<vordant_entry> entries;
    std::vector<vordant_finding> findings;
    std::vector<std::string> finding_texts;
    std::int64_t uncovered = 0;
    // What the last call ended in.
    int status = VORDANT_OK;
    int step = VORDANT_STEP_NONE;
    std::string error_path;
    long system = 0;
    std::string reason;
    std::string lines;
    std::vector<unsigned char> bytes;  // handed out by vordant_bytes and vordant_extract_entry
};

namespace {

void clear(vordant_set& h)
{
    h.status = VORDANT_OK;
    h.step = VORDANT_STEP_NONE;
    h.error_path.clear();
    h.system = 0;
    h.reason.clear();
    h.lines.clear();
}

// The status, kept; the first failure of a call gives the call its status.
int end(vordant_set& h, int status)
{
    if (h.status == VORDANT_OK) h.status = status;
    return h.status;
}

void keep_line(vordant_set& h, line l) { h.lines.append(l.finished()); }

// A failure of the core: its step, path and reason kept, and its line.
int failed(vordant_set& h, const failure& f, int status = VORDANT_FAILED)
{
    if (h.status == VORDANT_OK) {
        if (f.what == failure::step::not_set) status = VORDANT_NOT_SET;
        if (f.met == failure::detail::no_memory) status = VORDANT_NO_MEMORY;
        h.step = static_cast<int>(f.what);
        h.error_path = f.path;
        h.system = f.why.what == host::reason::kind::system ? static_cast<long>(f.why.code) : 0;
        if (f.what != failure::step::not_set && f.why.what != host::reason::kind::none)
            h.reason = host::reason_text(f.why);
    }
    if (f) keep_line(h, failure_line(f));
    return end(h, status);
}

// A host call's failure on `path` that is no step of the core's.
int failed_host(vordant_set& h, failure::step s, const std::string& path, host::reason why)
{
    return failed(h, failed_at(s, path, why));
}

// A text field up to its first NUL, without the blanks that end it.
void copy_field(char* to, std::size_t room, const char* from, std::size_t n)
{
    std::size_t k = 0;
    while (k < n && k + 1 < room && from[k] != '\0') {
        to[k] = from[k];
        ++k;
    }
    while (k > 0 && to[k - 1] == ' ')
        --k;
    to[k] = '\0';
}

// The class or the long name, as the listing takes it: from its first byte that is no control
// character.
void text_field(char* to, std::size_t room, const char* from, std::size_t n)
{
    std::size_t skip = 0;
    while (skip < n && from[skip] >= 0 && from[skip] < 0x20)
        ++skip;
    copy_field(to, room, from + skip, n - skip);
}

// The entry `e`, at index `i`; `family` the one its name bears (null for an ordinary driver).
vordant_entry entry_of(std::int32_t i, const LIBRARY_HEADER& e, const manager_family* family, bool reported)
{
    vordant_entry out{};
    out.index = i;
    copy_field(out.short_name, sizeof out.short_name, e.shortname.data(), e.shortname.size());
    out.drvsize = e.dh.drvsize;
    out.body_length = body_length(e);
    out.drvaddr = e.drvaddr;
    out.date = e.date;
    out.time = e.time;
    text_field(out.class_name, sizeof out.class_name, e.dh.class_.data(), e.dh.class_.size());
    text_field(out.long_name, sizeof out.long_name, reinterpret_cast<const char*>(e.dh.longname.data()),
               e.dh.longname.size());
    out.is_manager = family != nullptr;
    out.version = out.is_manager ? e.dh.quildor_version : 0;
    out.reported = reported;
    return out;
}

// The set file read as --list reads it: its entries and the findings of its check.
int read_set(vordant_set& h)
{
    h.entries.clear();
    h.findings.clear();
    h.finding_texts.clear();
    h.uncovered = 0;
    set_file file;
    if (!file.open(h.path, {purpose::look})) return failed(h, file.failed());
    const directory_view v = file.view();
    check_report mark;
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = file.directory().get(static_cast<std::size_t>(i));
        const manager_family* family = family_named(e.shortname);
        h.entries.push_back(entry_of(i, e, family, mark.reported(family)));
    }
    // Each finding kept, with its words.
    class kept final : public finding_events {
    public:
        explicit kept(vordant_set& to) : h(to) {}
        void found(const finding& x) override
        {
            const finding_parts parts = parts_of(x);
            vordant_finding out{};
            out.kind = static_cast<int>(x.kind);
            std::copy(parts.facts, parts.facts + 3, out.facts);
            h.findings.push_back(out);
            h.finding_texts.emplace_back(finding_words(parts).so_far());
        }
        vordant_set& h;
    } keep(h);
    const check_result checked = inspect(file, keep);
    for (std::size_t k = 0; k < h.findings.size(); ++k)
        h.findings[k].text = h.finding_texts[k].c_str();
    if (checked.what != outcome::done) return failed(h, checked.failed);
    h.uncovered = checked.uncovered;
    return VORDANT_OK;
}

// After a change, the handle shows the set file as it stands; the change's status stays.
int changed(vordant_set& h, int status)
{
    const int change = end(h, status);
    if (change == VORDANT_OK || change == VORDANT_UNCHANGED) {
        const int read = read_set(h);
        if (read != VORDANT_OK) return read;
    }
    return change;
}

// "nothing was added to SETFILE", or removed from it.
void nothing(vordant_set& h, const char* done) { keep_line(h, nothing_line(done, h.path)); }

// Why a library run did nothing, as the front says it, then that nothing was done: the status of
// a set file unfit to be rewritten says whether it is one at all.
int not_done(vordant_set& h, const library_outcome& r, const char* done)
{
    line why = not_done_line(r, h.path);
    int status = VORDANT_NO_MEMORY;
    if (r.what == outcome::unfit) {
        const finding_kind k = r.first.kind;
        status = k == finding_kind::wrong_version || k == finding_kind::bad_count ? VORDANT_NOT_SET
                                                                                  : VORDANT_UNFIT;
    }
    if (why.size() > 0)
        keep_line(h, std::move(why));
    else
        status = failed(h, r.failed);
    nothing(h, done);
    return end(h, status);
}

// Names as the command line's words select entries; false (each bad word named) when one can
// select none.
bool select_names(vordant_set& h, int count, const char* const* names, entry_selection& chosen)
{
    bool all = true;
    for (int i = 0; i < count; ++i) {
        std::array<char, 8> n;
        if (short_name(names[i], short_name_from::entry_name, n)) {
            chosen.add_name(n);
            continue;
        }
        keep_line(h, no_entry_line(names[i], h.path, false));
        all = false;
    }
    return all;
}

// "no entry NAME in SETFILE" for each item that selected no entry.
void no_entries(vordant_set& h, const entry_selection& chosen, const int* indices)
{
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        if (!chosen.missing(k)) continue;
        const std::string given = indices ? std::to_string(indices[k]) : std::string();
        keep_line(h, missing_line(chosen, k, indices ? given.c_str() : nullptr, h.path));
    }
}

// A driver file that cannot go in, as --add says it.
int refused(vordant_set& h, const char* given, const driver_file& f, driver_check why)
{
    const bool unread = why == driver_check::cannot_open || why == driver_check::cannot_read;
    h.error_path = given;
    h.step = VORDANT_STEP_REFUSED;
    if (unread) {
        h.step = why == driver_check::cannot_open ? VORDANT_STEP_OPEN : VORDANT_STEP_READ;
        h.system = f.why.what == host::reason::kind::system ? static_cast<long>(f.why.code) : 0;
        h.reason = host::reason_text(f.why);
    }
    keep_line(h, refused_line(given, f, why));
    nothing(h, "added to ");
    return end(h, unread ? VORDANT_FAILED : VORDANT_REFUSED);
}

// What an extraction met, entry by entry, as the front's lines of standard error.
class extraction_errors final : public extraction_log {
public:
    explicit extraction_errors(vordant_set& h) : h_(h) {}
    void written(const LIBRARY_HEADER&, const std::string&, bool) override {}
    void exists(const LIBRARY_HEADER& e, const std::string& file) override
    {
        if (h_.status == VORDANT_OK) {
            h_.step = VORDANT_STEP_NAME;
            h_.error_path = file;
        }
        keep_line(h_, exists_line(file, e));
        end(h_, VORDANT_FAILED);
    }
    void unsound(const LIBRARY_HEADER& e, const finding& f) override
    {
        keep_line(h_, unsound_line(e, f));
        end(h_, VORDANT_UNFIT);
    }
    void failed(const LIBRARY_HEADER&, const failure& f) override { ::failed(h_, f); }

private:
    vordant_set& h_;
};

// The set file read for an extraction, as --extract reads it.
bool read_for_extraction(vordant_set& h, set_file& set)
{
    if (set.open(h.path, {purpose::take_out})) return true;
    failed(h, set.failed());
    return false;
}

int to_release(int r, release& out)
{
    switch (r) {
    case VORDANT_RELEASE_2_0:
        out = release::r2_0;
        return VORDANT_OK;
    case VORDANT_RELEASE_2_01:
        out = release::r2_01;
        return VORDANT_OK;
    case VORDANT_RELEASE_2_2:
        out = release::r2_2;
        return VORDANT_OK;
    default:
        return VORDANT_MISUSE;
    }
}

// What a manager run ended in, on the scale.
int manager_status(vordant_set& h, const manager_result& m)
{
    switch (m.what) {
    case outcome::done:
    case outcome::found:
        return VORDANT_OK;
    case outcome::kept:
        return VORDANT_UNCHANGED;
    case outcome::no_manager:
        return end(h, VORDANT_NOT_FOUND);
    default:
        return failed(h, m.failed);
    }
}

// Runs a call, with the turn at the host: what it ended in starts afresh, and memory that the C++ library
// cannot have ends it on the scale rather than crossing into C.
template <class Call>
int guarded(vordant_set* h, Call call)
{
    if (!h) return VORDANT_MISUSE;
    const host::library_turn turn;
    clear(*h);
    try {
        return call(*h);
    } catch (const std::bad_alloc&) {
        h->lines.clear();
        return h->status = VORDANT_NO_MEMORY;
    }
}

const std::string empty;

}  // namespace

namespace vordant::api {

int vordant_version_number(void) { return VORDANT_VERSION_NUMBER; }
const char* vordant_version_string(void) { return VORDANT_VERSION_STRING; }

int vordant_open(const char* path, vordant_set** out)
{
    if (!out) return VORDANT_MISUSE;
    *out = nullptr;
    if (!path) return VORDANT_MISUSE;
    std::unique_ptr<vordant_set> h(new (std::nothrow) vordant_set);
    if (!h) return VORDANT_NO_MEMORY;
    const int status = guarded(h.get(), [path](vordant_set& s) {
        s.path = complete_setpath(path);
        return read_set(s);
    });
    *out = h.release();
    return status;
}

int vordant_open_memory(const void* bytes, size_t size, vordant_set** out)
{
    if (!out) return VORDANT_MISUSE;
    *out = nullptr;
    if (!bytes && size > 0) return VORDANT_MISUSE;
    std::unique_ptr<vordant_set> h(new (std::nothrow) vordant_set);
    if (!h) return VORDANT_NO_MEMORY;
    const int status = guarded(h.get(), [bytes, size](vordant_set& s) {
        host::reason why;
        s.scratch = host::make_scratch_directory(why);
        if (s.scratch.empty()) return failed_host(s, failure::step::make, "", why);
        s.path = s.scratch + "/MEMORY.SET";
        if (!host::write_new_file(s.path, bytes ? bytes : "", size, why))
            return failed_host(s, failure::step::write, s.path, why);
        return read_set(s);
    });
    *out = h.release();
    return status;
}

int vordant_bytes(vordant_set* h, const void** bytes, size_t* size)
{
    if (bytes) *bytes = nullptr;
    if (size) *size = 0;
    if (!bytes || !size) return h ? h->status = VORDANT_MISUSE : VORDANT_MISUSE;
    return guarded(h, [bytes, size](vordant_set& s) {
        const places at = locate_places(s.path);
        host::file f = host::open_read(at.found);
        if (!f) return failed_host(s, failure::step::open, s.path, f.failure());
        const std::int64_t n = f.length();
        if (n < 0) return failed_host(s, failure::step::read, s.path, f.failure());
        s.bytes.resize(static_cast<std::size_t>(n));
        if (n > 0 && f.read(s.bytes.data(), s.bytes.size()) != n)
            return failed_host(s, failure::step::read, s.path, f.failure());
        *bytes = s.bytes.data();
        *size = s.bytes.size();
        return VORDANT_OK;
    });
}

void vordant_close(vordant_set* h)
{
    if (!h) return;
    const host::library_turn turn;
    host::remove_scratch_directory(h->scratch);
    std::unique_ptr<vordant_set> gone(h);
}

int vordant_status(const vordant_set* h) { return h ? h->status : VORDANT_NO_MEMORY; }
int vordant_error_step(const vordant_set* h) { return h ? h->step : VORDANT_STEP_NONE; }
const char* vordant_error_path(const vordant_set* h) { return (h ? h->error_path : empty).c_str(); }
long vordant_error_system(const vordant_set* h) { return h ? h->system : 0; }
const char* vordant_error_reason(const vordant_set* h) { return (h ? h->reason : empty).c_str(); }
const char* vordant_error_line(const vordant_set* h) { return (h ? h->lines : empty).c_str(); }

int vordant_entry_count(const vordant_set* h) { return h ? static_cast<int>(h->entries.size()) : 0; }
int vordant_finding_count(const vordant_set* h) { return h ? static_cast<int>(h->findings.size()) : 0; }
int64_t vordant_uncovered(const vordant_set* h) { return h ? h->uncovered : 0; }

int vordant_get_entry(vordant_set* h, int index, vordant_entry* out)
{
    return guarded(h, [index, out](vordant_set& s) {
        if (!out || index < 0 || static_cast<std::size_t>(index) >= s.entries.size())
            return s.status = VORDANT_MISUSE;
        *out = s.entries[static_cast<std::size_t>(index)];
        return VORDANT_OK;
    });
}

int vordant_get_finding(vordant_set* h, int index, vordant_finding* out)
{
    return guarded(h, [index, out](vordant_set& s) {
        if (!out || index < 0 || static_cast<std::size_t>(index) >= s.findings.size())
            return s.status = VORDANT_MISUSE;
        *out = s.findings[static_cast<std::size_t>(index)];
        return VORDANT_OK;
    });
}

int vordant_check(vordant_set* h, vordant_check_result* out)
{
    return guarded(h, [out](vordant_set& s) {
        if (!out) return s.status = VORDANT_MISUSE;
        *out = vordant_check_result{};
        out->exit_status = 1;
        set_file set;
        manager_result found;
        if (set.open(s.path, {purpose::check, nullptr, 1}))
            found = find_manager(set, set.at(), {search_for::kind::check}, nullptr);
        else
            found.failed = set.failed();
        if (found.what == outcome::found) {
            out->found = 1;
            copy_field(out->short_name, sizeof out->short_name, found.name.data(), found.name.size());
            out->version = found.version;
            out->exit_status = check_status(found.version);
        }
        return manager_status(s, found);
    });
}

int vordant_extract(vordant_set* h, const char* dir, int count, const char* const* names)
{
    return guarded(h, [dir, count, names](vordant_set& s) {
        if (count < 0 || (count > 0 && !names)) return s.status = VORDANT_MISUSE;
        entry_selection wanted;
        if (!select_names(s, count, names, wanted)) return end(s, VORDANT_NOT_FOUND);
        set_file set;
        if (!read_for_extraction(s, set)) return s.status;
        std::string to = dir ? dir : "";
        if (!to.empty() && to.back() != '/' && to.back() != '\\') to += '/';
        extraction_errors log(s);
        const bool all = extract_drivers(set, to, wanted, log).what != outcome::failed;
        if (wanted.any_missing()) end(s, VORDANT_NOT_FOUND);
        no_entries(s, wanted, nullptr);
        if (set.entries_read() < set.count()) {
            keep_line(s, unfit_line(s.path, finding::cut_short(set.entries_read(), set.count()), ""));
            end(s, VORDANT_UNFIT);
        }
        return all ? s.status : end(s, VORDANT_FAILED);
    });
}

int vordant_extract_entry(vordant_set* h, int index, const void** bytes, size_t* size)
{
    if (bytes) *bytes = nullptr;
    if (size) *size = 0;
    return guarded(h, [index, bytes, size](vordant_set& s) {
        if (!bytes || !size || index < 0) return s.status = VORDANT_MISUSE;
        set_file set;
        if (!read_for_extraction(s, set)) return s.status;
        const directory_view v = set.view();
        if (index >= v.present) return s.status = VORDANT_MISUSE;
        const LIBRARY_HEADER e = set.directory().get(static_cast<std::size_t>(index));
        const body_findings found = body_findings_of(e, index, v.length);
        if (found.count > 0) {
            keep_line(s, unsound_line(e, found.found[0]));
            return end(s, VORDANT_UNFIT);
        }
        const std::size_t len = body_length(e);
        s.bytes.resize(sizeof e.dh + len);
        std::memcpy(s.bytes.data(), &e.dh, sizeof e.dh);
        if (len > 0 &&
            (!set.contents().seek(e.drvaddr) ||
             set.contents().read(s.bytes.data() + sizeof e.dh, len) != static_cast<std::int64_t>(len)))
            return failed_host(s, failure::step::read, s.path, set.contents().failure());
        *bytes = s.bytes.data();
        *size = s.bytes.size();
        return VORDANT_OK;
    });
}

int vordant_add(vordant_set* h, int count, const char* const* paths)
{
    return guarded(h, [count, paths](vordant_set& s) {
        if (count < 1 || !paths) return s.status = VORDANT_MISUSE;
        // The paths before the first null one are read as --add reads them; the null one is a
        // misuse, once those before it can all go in.
        int named = 0;
        while (named < count && paths[named])
            ++named;
        const drivers_to_add d = read_driver_files(s.path, named, paths);
        if (d.why != driver_check::ok)
            return refused(s, paths[d.refused], d.files[static_cast<std::size_t>(d.refused)], d.why);
        if (named < count) return s.status = VORDANT_MISUSE;
        host::directory_lock lock;
        const library_outcome r = add_drivers(s.path, lock, d.files);
        switch (r.what) {
        case outcome::done:
            return changed(s, VORDANT_OK);
        case outcome::too_many:
            keep_line(s, too_many_line(s.path));
            return end(s, VORDANT_TOO_MANY);
        default:
            return not_done(s, r, "added to ");
        }
    });
}

namespace {

int delete_chosen(vordant_set& s, entry_selection& chosen, const int* indices)
{
    host::directory_lock lock;
    const library_outcome r = delete_drivers(s.path, lock, chosen);
    switch (r.what) {
    case outcome::done:
        return changed(s, VORDANT_OK);
    case outcome::missing:
        no_entries(s, chosen, indices);
        nothing(s, "removed from ");
        return end(s, VORDANT_NOT_FOUND);
    default:
        return not_done(s, r, "removed from ");
    }
}

}  // namespace

int vordant_delete(vordant_set* h, int count, const char* const* names)
{
    return guarded(h, [count, names](vordant_set& s) {
        if (count < 1 || !names) return s.status = VORDANT_MISUSE;
        for (int i = 0; i < count; ++i)
            if (!names[i]) return s.status = VORDANT_MISUSE;
        entry_selection chosen;
        if (!select_names(s, count, names, chosen)) {
            nothing(s, "removed from ");
            return end(s, VORDANT_NOT_FOUND);
        }
        return delete_chosen(s, chosen, nullptr);
    });
}

int vordant_delete_index(vordant_set* h, int count, const int* indices)
{
    return guarded(h, [count, indices](vordant_set& s) {
        if (count < 1 || !indices) return s.status = VORDANT_MISUSE;
        entry_selection chosen;
        bool all = true;
        for (int i = 0; i < count; ++i) {
            if (indices[i] >= 0) {
                // A number past the last index that a set file may hold stays past it.
                chosen.add_index(std::min(indices[i], static_cast<int>(MAX_ENTRIES) + 1));
                continue;
            }
            keep_line(s, no_entry_line(std::to_string(indices[i]), s.path, true));
            all = false;
        }
        if (!all) {
            nothing(s, "removed from ");
            return end(s, VORDANT_NOT_FOUND);
        }
        return delete_chosen(s, chosen, indices);
    });
}

int vordant_update(vordant_set* h, int release_code)
{
    return guarded(h, [release_code](vordant_set& s) {
        release rel;
        if (to_release(release_code, rel) != VORDANT_OK) return s.status = VORDANT_MISUSE;
        host::directory_lock lock;
        const manager_result m = update_for_release(s.path, lock, rel, nullptr);
        return changed(s, manager_status(s, m));
    });
}

int vordant_remove_managers(vordant_set* h)
{
    return guarded(h, [](vordant_set& s) {
        host::directory_lock lock;
        return changed(s, manager_status(s, remove_managers(s.path, lock, nullptr)));
    });
}

}  // namespace vordant::api
