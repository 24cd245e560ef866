// The host layer's core, the same on every host: the table of open files with their positions,
// the loops that move whole counts, the temporary file's rule and its owner, the replacement,
// the fault seam's checks, the endings and the program's ending.
#include <array>

#include "host/backup.h"
#include "host/host.h"
#include "host/seam.h"
#include "host/system.h"

namespace host {
namespace {

// Reads and writes are positioned, so a seek only sets the position kept here.
struct slot {
    sys::handle h = 0;
    std::int64_t pos = 0;
    bool open = false;
};
std::array<slot, 8> slots;

slot* find(file f)
{
    if (f < 0 || static_cast<std::size_t>(f) >= slots.size() || !slots[static_cast<std::size_t>(f)].open)
        return nullptr;
    return &slots[static_cast<std::size_t>(f)];
}

// A handle of this layer for h; when all are taken, h is closed and no_file returned.
file take(sys::handle h)
{
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].open) {
            slots[i] = {h, 0, true};
            return static_cast<file>(i);
        }
    }
    sys::close(h);
    return no_file;
}

}  // namespace

file open_read(const std::string& path)
{
    sys::handle h;
    if (seam::fail("open_read") || !sys::open_read(path, h)) return no_file;
    return take(h);
}

namespace {

// The endings held for as long as it lives.
class endings_held {
public:
    endings_held() { sys::hold_endings(); }
    ~endings_held() { sys::release_endings(); }
    endings_held(const endings_held&) = delete;
    endings_held& operator=(const endings_held&) = delete;
};

// The temporary file that the run owns: its path as the caller names it, and its system name,
// which the handler of the endings reads through sys::ending. Changed with the endings held.
std::string owned_path;
std::string owned_name;

void own(const std::string& path, const std::string& name)
{
    owned_path = path;
    owned_name = name;
    sys::ending.temporary = owned_name.c_str();
}

void disown()
{
    sys::ending.temporary = nullptr;
    owned_path.clear();
}

bool owns(const std::string& path) { return sys::ending.temporary && path == owned_path; }

}  // namespace

file open_rw_create(const std::string& path)
{
    // The rule of the temporary file, for every host: what stands under the name is opened as
    // it is and looked at through the handle; only a regular file with this one name, no link,
    // is truncated and becomes the run's own. Anything else is left exactly as it was.
    if (seam::fail("open_rw_create") || sys::is_readonly(path)) return no_file;
    const endings_held held;
    sys::handle h;
    std::string name;
    if (!sys::open_as_is(path, h, name)) return no_file;
    const sys::object_seen seen = sys::look_at(h, name);
    if (!seen.regular || seen.link || seen.names != 1) {
        sys::close(h);
        return no_file;
    }
    own(path, name);
    if (!sys::take_over(h)) {
        sys::close(h);
        sys::remove_name(owned_name.c_str());
        disown();
        return no_file;
    }
    const file f = take(h);
    if (f == no_file) {
        sys::remove_name(owned_name.c_str());
        disown();
    }
    return f;
}

namespace {

// Moves n bytes at the handle's position through `step` (one system transfer of at most the
// count it is given, from the offset it is given). A read stops at the end of the file.
template <class Step>
std::int64_t move_all(file f, std::size_t n, bool reading, Step step)
{
    slot* s = find(f);
    if (!s) return -1;
    std::size_t done = 0;
    while (done < n) {
        const std::int64_t got = step(s->h, done, n - done, s->pos + static_cast<std::int64_t>(done));
        if (got < 0 && reading) return -1;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    s->pos += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
}

}  // namespace

std::int64_t read(file f, void* buf, std::size_t n)
{
    if (seam::fail("read")) return -1;
    return move_all(f, n, true, [buf](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
        return sys::read_at(h, static_cast<char*>(buf) + done, left, pos);
    });
}

std::int64_t write(file f, const void* buf, std::size_t n)
{
    if (seam::fail("write")) n /= 2;  // a full disk: only part of it goes out
    return move_all(f, n, false, [buf](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
        return sys::write_at(h, static_cast<const char*>(buf) + done, left, pos);
    });
}

std::int64_t read_far(file f, far_block& b, std::size_t at, std::size_t n)
{
    if (seam::fail("read")) return -1;
    return move_all(f, n, true,
                    [&b, at](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        return sys::read_far_at(h, b.base(), at + done, left, pos);
                    });
}

std::int64_t write_far(file f, const far_block& b, std::size_t at, std::size_t n)
{
    if (seam::fail("write")) n /= 2;
    return move_all(f, n, false,
                    [&b, at](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        return sys::write_far_at(h, b.base(), at + done, left, pos);
                    });
}

bool seek(file f, std::int64_t offset)
{
    if (seam::fail("seek")) return false;
    slot* s = find(f);
    if (!s || offset < 0) return false;
    s->pos = offset;
    return true;
}

std::int64_t length(file f)
{
    if (seam::fail("length")) return -1;
    const slot* s = find(f);
    return s ? sys::size(s->h) : -1;
}

bool flush(file f)
{
    if (seam::fail("flush")) return false;
    const slot* s = find(f);
    return s && sys::sync(s->h);
}

void close(file f)
{
    if (slot* s = find(f)) {
        sys::close(s->h);
        *s = slot{};
    }
}

bool remove(const std::string& path)
{
    if (seam::fail("remove") || sys::is_readonly(path)) return false;
    const endings_held held;
    if (!sys::remove(path)) return false;
    if (owns(path)) disown();
    return true;
}

bool is_directory(const std::string& path) { return !seam::fail("is_directory") && sys::is_directory(path); }

bool is_readonly(const std::string& path) { return !seam::fail("is_readonly") && sys::is_readonly(path); }

void clear_readonly(const std::string& path)
{
    if (!seam::fail("clear_readonly")) sys::clear_readonly(path);
}

void adopt_attributes(file f, const std::string& like)
{
    const slot* s = find(f);
    if (s && !seam::fail("adopt_attributes")) sys::adopt_attributes(s->h, like);
}

std::string link_dir(const std::string& path) { return sys::link_dir(path); }

bool replace(const std::string& from, const std::string& to)
{
    if (seam::fail("replace")) return false;
    const endings_held held;
    bool done;
    if (sys::renames_over()) {
        done = sys::replace(from, to);
    } else {
        // No rename over a file: the set file steps aside to a backup name first, and an ending
        // on the way makes it whole again.
        sys::ending.replacing = to.c_str();
        done = backup::replace(from, to);
        sys::ending.replacing = nullptr;
    }
    if (done && owns(from)) disown();
    return done;
}

void recover(const std::string& set, const std::string& temp)
{
    if (!sys::renames_over()) backup::recover(set, temp);
}

bool lock_dir_of(const std::string& path) { return !seam::fail("lock_dir_of") && sys::lock_dir_of(path); }

void release_locks() { sys::release_locks(); }

bool slash_is_root() { return sys::slash_is_root(); }

void arguments(int& argc, char**& argv) { sys::arguments(argc, argv); }

void start() { sys::start(); }

void out(std::string_view text) { sys::out(text); }

int read_key() { return seam::fail("read_key") ? -1 : sys::read_key(); }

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

void exit(int status)
{
    seam::finish();
    sys::terminate(status & 0xFF);
}

sys::ending_state sys::ending;

void sys::interrupted()
{
    hold_endings();
    const char* temporary = ending.temporary;
    if (const char* set = ending.replacing; set && temporary) backup::recover(set, temporary);
    if (temporary) remove_name(temporary);
    restore_console();
    end_now(1);
}

}  // namespace host
