// The set file being read: its open handle and its directory copy, both its own.
//
// Calling sequence: open() opens the set file found at a place, reads its version word and entry
// count, and reads the whole directory in one read into a copy with room for one entry more (the
// one an update adds). find_manager (setfile/search.h) then goes through the copy, and a rewrite
// (rewrite/new_set_file.h) reads the bodies through contents(), changes the copy's addresses and
// closes the set file before it replaces it. The destructor closes the file and frees the copy.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "setfile/places.h"
#include "setfile/records.h"

namespace vordant {

class set_file {
public:
    // False when the set file cannot be opened (error 2), has another version word (error 3),
    // has no entry count (error 5), or its count lies outside 0 to 818 or the copy cannot be had
    // (error 4); each is printed with /V. The copy has `room` entries more than the count, to a
    // most of 819 in all.
    bool open(const places& at, std::int16_t room = 1);
    // A set file to be made anew, with no entries yet and room for `room`: false when the copy
    // cannot be had.
    bool start_empty(std::int16_t room);
    // How many entries the copy holds.
    std::int16_t room() const { return room_; }
    std::uint16_t version() const { return version_; }
    std::int16_t count() const { return count_; }
    // The entries that the read brought whole; the first beyond them cannot be read (error 5).
    std::int16_t entries_read() const { return read_; }
    host::far_array<LIBRARY_HEADER>& directory() { return directory_; }
    host::file& contents() { return file_; }
    void close() { file_.close(); }

private:
    host::file file_;
    host::far_array<LIBRARY_HEADER> directory_;
    std::uint16_t version_ = 0;
    std::int16_t count_ = 0;
    std::int16_t read_ = 0;
    std::int16_t room_ = 0;
};

}  // namespace vordant
