// Building a new set file in the temporary file and putting it in the set file's place.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace vordant {

extern host::file fdnew;  // the temporary set file

// Moves howmuch bytes from fromfd at fromloc to tofd at toloc. 1 done, 0 failed (reported).
std::int16_t copybytes(host::file fromfd, std::int32_t fromloc, host::file tofd, std::int32_t toloc,
                       std::uint16_t howmuch);

// Completes temp (the set file's drive and directory) to the temporary file's path, creates the
// file and writes the header words, put provisional entries and the bodies of the first
// `additional` entries. The offset behind the last body, -1 when the file cannot be opened,
// -2 when a write or a copy fails.
std::int32_t copy_old(std::string& temp, std::int16_t put, std::int16_t additional);

// Writes the final directory, closes both files and puts the temporary file in the set file's
// place. 0 replaced, 1 failed (reported); the set file is then as it was.
std::int16_t new_headers(const std::string& lname, const std::string& temp, std::int16_t put);

// Closes the temporary file if it is open and removes it; closes the set file.
void discard_temp(const std::string& temp);

// Closes the temporary file if it is open (for in-process callers that run many times).
void reset_rewrite();

}  // namespace vordant
