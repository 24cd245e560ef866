// The set file being read: its open handle and its directory copy, both its own. This is the
// one reader of a set file: the runs that change one, --list and --extract all read through it.
//
// Calling sequence: read_head() opens the set file and reads its version word and entry count;
// read_directory() reads the whole directory in one read into a copy with room for
// `room` entries more (the ones an edit adds). read() does both, as --list and --extract read;
// open() does both as the runs that change a set file read it, with their checks. A rewrite
// (rewrite/new_set_file.h) then reads the bodies through contents(), changes the copy's
// addresses and closes the set file before it replaces it. The destructor closes the file and
// frees the copy.
//
// Error handling: what failed is in failed(), with the reason of the file's failing call. A
// directory that cannot be read whole is no failure of the calls that read it: entries_read()
// then tells how far it was read, and failed() keeps the read's reason for the caller.
#pragma once

#include <cstdint>
#include <string>

#include "host/far_memory.h"
#include "host/file.h"
#include "setfile/failure.h"
#include "setfile/integrity.h"
#include "setfile/places.h"
#include "setfile/records.h"

namespace vordant {

class set_file {
public:
    // False when the file cannot be opened. A header word that the file is too short to hold is
    // missing from view().
    [[nodiscard]] bool read_head(const std::string& path);
    // False when the copy cannot be had. Reads nothing when the count lies outside 0 to 818.
    [[nodiscard]] bool read_directory(std::int16_t room);
    [[nodiscard]] bool read(const std::string& path);
    // As the runs that change a set file read it: false when the set file cannot be opened
    // (failed() says open), has another version word, has no entry count, or its count lies
    // outside 0 to 818 (not_set, with what it met), or the copy cannot be had (read, no_memory).
    // Each names the set file as typed, but the copy's, which names it as found. The copy has
    // `room` entries more than the count, to a most of 819 in all. Where runs can meet, it notes
    // which file it read (identity()), or fails as read.
    [[nodiscard]] bool open(const places& at, std::int16_t room = 1);
    // A set file to be made anew under `path`, with no entries yet and room for `room`: false
    // when the copy cannot be had.
    [[nodiscard]] bool start_empty(const std::string& path, std::int16_t room);
    // The header words, the length and the entries read, as the integrity check sees them (the
    // length as far as it has been asked for: read() asks).
    directory_view view() const;
    bool is_set_file() const { return has_count_ && version_ == SET_VERSION; }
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
    // Which file open() read (none for start_empty): the replacement compares it (host/file.h).
    const host::file_identity& identity() const { return identity_; }
    void close() { file_.close(); }
    const failure& failed() const { return failed_; }
    const std::string& path() const { return path_; }

private:
    std::int64_t measured();

    host::file file_;
    host::file_identity identity_;
    host::far_array<LIBRARY_HEADER> directory_;
    failure failed_;
    std::string path_;
    static constexpr std::int64_t not_asked = -2;
    std::int64_t length_ = not_asked;
    bool has_version_ = false;
    bool has_count_ = false;
    std::uint16_t version_ = 0;
    std::int16_t count_ = 0;
    std::int16_t read_ = 0;
    std::int16_t room_ = 0;
};

// The integrity check (setfile/integrity.h) of a set file that has been read, with the memory it
// needs for the bodies' places: the bytes that nothing covers, or -1 when that memory cannot be had.
std::int64_t inspect(const set_file& set, report_fn report, void* context);

// Whether a set file is fit to be rewritten by a library run: no finding but overlapping bodies
// and more than one manager, which a rewrite copes with. When unfit, `first` is the first finding;
// failed: its length cannot be had (the set file's failed() says why).
enum class [[nodiscard]] fitness{fit, unfit, no_memory, failed};
fitness fit_to_rewrite(set_file& set, finding& first);

}  // namespace vordant
