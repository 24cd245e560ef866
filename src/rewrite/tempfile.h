// Building a new set file in the temporary file and putting it in the set file's place.
//
// Calling sequence, after a search has opened the set file (`fdold`) and filled the directory
// copy: copy_old creates the temporary file and copies the bodies that stay; append_body may add
// one more body behind them; new_headers writes the final directory, closes both files and
// replaces the set file. On any failure the caller calls discard_temp, which closes what is
// open and removes the temporary file. The temporary file's handle is this module's alone.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace vordant {

// Moves howmuch bytes from fromfd at fromloc to tofd at toloc, as part of copy_old's body copy,
// which gathers them with the bodies before and after into large reads and writes. 1 done (or
// under way), 0 failed (reported).
std::int16_t copybytes(host::file fromfd, std::int32_t fromloc, host::file tofd, std::int32_t toloc,
                       std::uint16_t howmuch);

// The temporary file's path in the directory sdir (a drive and a directory, or empty).
std::string temp_path(const std::string& sdir);

// Results of copy_old below 0; a result >= 0 is the offset behind the last body copied.
constexpr std::int32_t TEMP_NOT_OPENED = -1;   // the temporary file cannot be opened (reported)
constexpr std::int32_t TEMP_NOT_WRITTEN = -2;  // a write or a copy failed (reported)

// Completes temp (the set file's drive and directory) to the temporary file's path, creates the
// file and writes the header words, put provisional entries and the bodies of the first
// `additional` entries of the copy, whose addresses it moves to their new places.
std::int32_t copy_old(std::string& temp, std::int16_t put, std::int16_t additional);

// Writes n bytes of body at offset at of the temporary file. False when the seek or the write
// fails (not reported).
bool append_body(std::int32_t at, const host::far_block& body, std::uint16_t n);

// Results of new_headers.
constexpr std::int16_t REPLACED = 0;
constexpr std::int16_t NOT_REPLACED = 1;  // reported; the set file is as it was

// Writes the final directory of put entries, closes both files and puts the temporary file in
// the set file's place.
std::int16_t new_headers(const std::string& lname, const std::string& temp, std::int16_t put);

// Closes the temporary file if it is open and removes it if this run made it; closes the set file.
void discard_temp(const std::string& temp);

// Closes the temporary file if it is open (for in-process callers that run many times).
void reset_rewrite();

}  // namespace vordant
