// The host layer's core, the same on every host: the table of open files with their positions,
// the loops that move whole counts, the temporary file's rule and its owner, the replacement,
// the lock, far memory and program data, the fault seam's checks, the endings and the ending.
#include <array>
#include <cstring>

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

slot* find(int s)
{
    if (s < 0 || static_cast<std::size_t>(s) >= slots.size() || !slots[static_cast<std::size_t>(s)].open)
        return nullptr;
    return &slots[static_cast<std::size_t>(s)];
}

// A slot for h; when all are taken, h is closed and -1 returned.
int take(sys::handle h)
{
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].open) {
            slots[i] = {h, 0, true};
            return static_cast<int>(i);
        }
    }
    sys::close(h);
    return -1;
}

// Moves n bytes at the slot's position through `step` (one system transfer of at most the
// count it is given, from the offset it is given). A read stops at the end of the file.
template <class Step>
std::int64_t move_all(int s, std::size_t n, bool reading, Step step)
{
    slot* f = find(s);
    if (!f) return -1;
    std::size_t done = 0;
    while (done < n) {
        const std::int64_t got = step(f->h, done, n - done, f->pos + static_cast<std::int64_t>(done));
        if (got < 0 && reading) return -1;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    f->pos += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
}

// The endings held for as long as it lives.
class endings_held {
public:
    endings_held() { sys::hold_endings(); }
    ~endings_held() { sys::release_endings(); }
    endings_held(const endings_held&) = delete;
    endings_held& operator=(const endings_held&) = delete;
};

// The name of the temporary file that the run owns, which the handler of the endings reads
// through sys::ending. Changed with the endings held.
std::string owned_name;

void own(const std::string& path)
{
    owned_name = path;
    sys::ending.temporary = owned_name.c_str();
}

void disown() { sys::ending.temporary = nullptr; }

}  // namespace

file& file::operator=(file&& other) noexcept
{
    if (this != &other) {
        close();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

std::int64_t file::read(void* buf, std::size_t n)
{
    if (seam::fail("read")) return -1;
    return move_all(slot_, n, true,
                    [buf](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        return sys::read_at(h, static_cast<char*>(buf) + done, left, pos);
                    });
}

std::int64_t file::write(const void* buf, std::size_t n)
{
    if (seam::fail("write")) n /= 2;  // a full disk: only part of it goes out
    return move_all(slot_, n, false,
                    [buf](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        return sys::write_at(h, static_cast<const char*>(buf) + done, left, pos);
                    });
}

std::int64_t file::read_far(far_block& b, std::size_t at, std::size_t n)
{
    if (seam::fail("read")) return -1;
    return move_all(slot_, n, true,
                    [&b, at](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        return sys::read_far_at(h, b.base(), at + done, left, pos);
                    });
}

std::int64_t file::write_far(const far_block& b, std::size_t at, std::size_t n)
{
    if (seam::fail("write")) n /= 2;
    return move_all(slot_, n, false,
                    [&b, at](sys::handle h, std::size_t done, std::size_t left, std::int64_t pos) {
                        return sys::write_far_at(h, b.base(), at + done, left, pos);
                    });
}

bool run_copy(file& from, file& to, far_block& buf, const copy_step* steps, std::size_t n)
{
    if constexpr (sys::runs_copy_steps && !seam::counts_calls) {
        const slot* in = find(from.slot_);
        const slot* out = find(to.slot_);
        return n == 0 || sys::copy_steps(in ? in->h : -1, out ? out->h : -1, buf.base(), steps, n);
    }
    // A seek and a transfer a step, each a host call of its own.
    for (std::size_t i = 0; i < n; ++i) {
        const copy_step& s = steps[i];
        const bool writing = s.at == copy_step::write;
        file& f = writing ? to : from;
        if (!f.seek(s.pos)) return false;
        const std::int64_t moved = writing ? f.write_far(buf, 0, s.len) : f.read_far(buf, s.at, s.len);
        if (moved != static_cast<std::int64_t>(s.len)) return false;
    }
    return true;
}

bool file::seek(std::int64_t offset)
{
    if (seam::fail("seek")) return false;
    slot* f = find(slot_);
    if (!f || offset < 0) return false;
    f->pos = offset;
    return true;
}

std::int64_t file::length()
{
    if (seam::fail("length")) return -1;
    const slot* f = find(slot_);
    return f ? sys::size(f->h) : -1;
}

bool file::flush()
{
    if (seam::fail("flush")) return false;
    const slot* f = find(slot_);
    return f && sys::sync(f->h);
}

bool file::dos_time(std::uint16_t& date, std::uint16_t& time)
{
    if (seam::fail("file_time")) return false;
    const slot* f = find(slot_);
    return f && sys::dos_time(f->h, date, time);
}

bool file::set_dos_time(std::uint16_t date, std::uint16_t time)
{
    if (seam::fail("set_time")) return false;
    const slot* f = find(slot_);
    return f && sys::set_dos_time(f->h, date, time);
}

void file::close()
{
    if (slot* f = find(slot_)) {
        sys::close(f->h);
        *f = slot{};
    }
    slot_ = -1;
}

file open_read(const std::string& path)
{
    sys::handle h;
    if (seam::fail("open_read") || !sys::open_read(path, h)) return {};
    return file(take(h));
}

file create_new(const std::string& path)
{
    sys::handle h;
    if (seam::fail("create_new") || !sys::create_new(path, h)) return {};
    return file(take(h));
}

bool remove(const std::string& path)
{
    return !seam::fail("remove") && !sys::is_readonly(path) && sys::remove(path);
}

bool exists(const std::string& path) { return sys::exists(path); }

std::string locate(const std::string& path) { return sys::locate(path); }

std::string link_target(const std::string& path) { return sys::link_target(path); }

bool is_directory(const std::string& path) { return !seam::fail("is_directory") && sys::is_directory(path); }

bool is_readonly(const std::string& path) { return !seam::fail("is_readonly") && sys::is_readonly(path); }

temporary_file::temporary_file(temporary_file&& other) noexcept
    : contents_(static_cast<file&&>(other.contents_)), path_(static_cast<std::string&&>(other.path_))
{
    other.path_.clear();
}

temporary_file temporary_file::create(const std::string& path)
{
    // The rule of the temporary file, for every host: what stands under the name is opened as
    // it is and looked at through the handle; only a regular file with this one name, no link,
    // is truncated and becomes the run's own. Anything else is left exactly as it was.
    temporary_file t;
    if (seam::fail("open_rw_create") || sys::is_readonly(path)) return t;
    const endings_held held;
    sys::handle h;
    if (!sys::open_as_is(path, h)) return t;
    const sys::object_seen seen = sys::look_at(h, path);
    if (!seen.regular || seen.link || seen.names != 1) {
        sys::close(h);
        return t;
    }
    own(path);
    const int s = sys::take_over(h) ? take(h) : (sys::close(h), -1);
    if (s < 0) {
        sys::remove_name(owned_name.c_str());
        disown();
        return t;
    }
    t.contents_ = file(s);
    t.path_ = path;
    return t;
}

void temporary_file::adopt_attributes(const std::string& like)
{
    const slot* f = find(contents_.slot_);
    if (f && !seam::fail("adopt_attributes")) sys::adopt_attributes(f->h, like);
}

bool temporary_file::replace(const std::string& set)
{
    contents_.close();
    if (seam::fail("replace")) return false;
    const endings_held held;
    bool done;
    if (sys::renames_over()) {
        done = sys::replace(path_, set);
    } else {
        // No rename over a file: the set file steps aside to a backup name first, and an ending
        // on the way makes it whole again.
        sys::ending.replacing = set.c_str();
        done = backup::replace(path_, set);
        sys::ending.replacing = nullptr;
    }
    if (done) {
        disown();
        path_.clear();
    }
    return done;
}

temporary_file& temporary_file::operator=(temporary_file&& other) noexcept
{
    if (this != &other) {
        discard();
        contents_ = static_cast<file&&>(other.contents_);
        path_ = static_cast<std::string&&>(other.path_);
        other.path_.clear();
    }
    return *this;
}

void temporary_file::discard()
{
    contents_.close();
    if (path_.empty() || seam::fail("remove") || sys::is_readonly(path_)) return;
    const endings_held held;
    if (sys::remove(path_)) disown();
    path_.clear();
}

directory_lock& directory_lock::operator=(directory_lock&& other) noexcept
{
    if (this != &other) {
        if (held_) sys::unlock(lock_);
        lock_ = other.lock_;
        held_ = other.held_;
        other.held_ = false;
    }
    return *this;
}

directory_lock::~directory_lock()
{
    if (held_) sys::unlock(lock_);
}

directory_lock directory_lock::take(const std::string& file)
{
    directory_lock l;
    l.held_ = !seam::fail("lock_dir_of") && sys::lock_directory_of(file, l.lock_);
    return l;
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

int read_key() { return seam::fail("read_key") ? -1 : sys::read_key(); }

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
    if (seam::fail("alloc")) return {};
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
