// The set file being read: its open handle, its directory copy and its places, all its own. This
// is the one way into a set file: every run that lists one, extracts from it, checks it or
// changes it opens it through open(), with what it opens it for.
//
// Calling sequence: set_file set; set.open(path, {purpose, ...}) once. It locates the set file's
// places (places.h) once; for a change it first takes the lock of the directory (unless the
// run already holds it, from an earlier change) and looks the name up only under it. Where the
// lock is taken now, or for any other purpose, a replacement that was cut short (through a
// backup, on MS-DOS) is made whole. Then it reads the header words and the whole directory in
// one read, into a copy with room for `room` entries more (the ones an edit adds), and applies
// the purpose's checks. A rewrite (rewrite/new_set_file.h) then reads the bodies through
// contents() and changes the copy's addresses; its edit closes the set file before it replaces
// it. The destructor closes the file and frees the copy.
//
// Error handling: open() gives false and keeps the one failure in failed(): the step, the path
// and the reason of the failing host call. A directory that cannot be read whole is no failure
// of a check or a change (without `whole`): entries_read() then tells how far it was read, and
// failed() keeps the read's reason for the search, which meets the entry it lacks.
//
// Ownership: the set file owns its handle, its copy and its places; the lock is the caller's,
// and stays held when open() returns, whatever it returns.
#pragma once

#include <cstdint>
#include <string>

#include "host/directory_lock.h"
#include "host/far_memory.h"
#include "host/file.h"
#include "setfile/failure.h"
#include "setfile/finding.h"
#include "setfile/integrity.h"
#include "setfile/outcome.h"
#include "setfile/places.h"
#include "setfile/records.h"

namespace vordant {

// What a set file is opened for: each purpose has its checks.
enum class purpose : std::uint8_t {
    look,      // --list: as it stands, with its length; a file that is no set file is listed too
    take_out,  // --extract: as look, but a file that is no set file is refused (not_set)
    check,     // /C: a set file's header (not_set, with what it met) and where runs can meet, which
               // file was read (identity())
    change,    // the manager update and removal, --add and --delete: as check, under the lock
};

// How a set file is opened.
struct opening {
    purpose why = purpose::look;
    // change: the run's lock of the set file's directory, taken by its first change and held.
    host::directory_lock* lock = nullptr;
    // check, change: entries that the copy holds beyond the count, to a most of 819 in all.
    std::int16_t room = 0;
    // change: a set file that does not exist begins empty (missing() then tells).
    bool may_be_missing = false;
    // change: refused when a rewrite cannot cope with it (check, with first_unfit()), or when the
    // directory cannot be read whole.
    bool whole = false;
};

class set_file {
public:
    // Opens the set file `path` (as typed and completed: the name that failures show), as
    // `how` says. False on a failure, which failed() holds:
    // - lock: the lock cannot be had (named as its lock file);
    // - open: the set file cannot be opened (for a change that may begin empty: it exists);
    // - read: it cannot be read, or (look, take_out) measured; no_memory: the copy cannot be had;
    // - not_set (take_out, check, change): it holds no set file's header, with what it met for
    //   a check and a change (wrong_version, no_count, bad_count: a count outside 0 to 818);
    // - check (change, `whole`): a finding that a rewrite cannot cope with (first_unfit()); with
    //   no_memory, the memory of that check cannot be had.
    // Failures of look and take_out name the set file as typed; a check's and a change's too,
    // but for the copy's and the directory's, which name it as found.
    [[nodiscard]] bool open(const std::string& path, const opening& how);
    // A set file to be made anew under `path`, with no entries yet and room for `room`: false
    // when the copy cannot be had.
    [[nodiscard]] bool start_empty(const std::string& path, std::int16_t room);
    // The header words, the length and the entries read, as the integrity check sees them (the
    // length as far as it has been asked for: look and take_out ask).
    directory_view view() const;
    bool is_set_file() const { return has_count_ && version_ == SET_VERSION; }
    // A change that may begin empty found no set file, and began empty.
    bool missing() const { return missing_; }
    // Where its files are: located by open().
    const places& at() const { return at_; }
    // A failed check: the first finding that stands in the way of a rewrite.
    const finding& first_unfit() const { return first_; }
    // How many entries the copy holds.
    std::int16_t room() const { return room_; }
    std::uint16_t version() const { return version_; }
    std::int16_t count() const { return count_; }
    // The file's length, asked of the system the first time (a check does not need it): -1 when
    // it cannot be had, and failed() then says why.
    std::int64_t length()
    {
        if (length_ == not_asked) length_ = measured();
        return length_;
    }
    // The entries that the read brought whole; the first beyond them cannot be read (error 5).
    std::int16_t entries_read() const { return read_; }
    host::far_array<LIBRARY_HEADER>& directory() { return directory_; }
    const host::far_array<LIBRARY_HEADER>& directory() const { return directory_; }
    host::file& contents() { return file_; }
    // Which file a check or a change read (none for start_empty): the replacement compares it
    // (host/file.h).
    const host::file_identity& identity() const { return identity_; }
    void close() { file_.close(); }
    const failure& failed() const { return failed_; }
    const std::string& path() const { return path_; }

private:
    // The steps of open(), each of one purpose: inlined in it.
    bool locate(const std::string& path, const opening& how);
    bool lock_at(host::directory_lock& lock, const places& at, const std::string& path);
    bool read_head(const std::string& path);
    bool read_directory(std::int16_t room);
    bool header_checked();
    bool fit();
    std::int64_t measured();

    host::file file_;
    host::file_identity identity_;
    host::far_array<LIBRARY_HEADER> directory_;
    failure failed_;
    places at_;
    finding first_;
    std::string path_;
    static constexpr std::int64_t not_asked = -2;
    std::int64_t length_ = not_asked;
    bool has_version_ = false;
    bool has_count_ = false;
    bool missing_ = false;
    std::uint16_t version_ = 0;
    std::int16_t count_ = 0;
    std::int16_t read_ = 0;
    std::int16_t room_ = 0;
};

// The integrity check (setfile/integrity.h) of a set file that has been read, telling `events`
// each finding, with the memory it needs for the bodies' places: done, with the bytes that
// nothing covers, or failed (check, no_memory, naming the set file) when that memory cannot be
// had.
struct [[nodiscard]] check_result : result {
    std::int64_t uncovered = 0;
};
check_result inspect(const set_file& set, finding_events& events);

}  // namespace vordant
