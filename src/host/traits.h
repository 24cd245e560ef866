// What the callers must know of their host as they are compiled: its few constants and markers.
//
// Each is a constant, not a call, so that a caller's branch for the other hosts folds away: the
// MS-DOS program carries none of the code of the hosts where runs meet or names are UTF-8, and
// the others none of its own. Their MS-DOS values are in host/dos_traits.h; here they are those
// of POSIX and Windows.
//
// - output_piece_bytes: the size of the pieces in which long output (a listing) goes out.
// - names_are_utf8: true where names are UTF-8 (POSIX; Windows, whose command line arrives as
//   UTF-8), so that a character of a name may be several bytes; on MS-DOS a character is a byte.
// - runs_meet: true where runs can meet in a directory (POSIX, Windows; MS-DOS runs one program
//   at a time): a run then holds its temporary file against other runs, and compares before it
//   replaces.
// - locate_reads_directories: true where locate reads directories to find a name in another case
//   (POSIX), so that what it found may change until the directory's lock is held; on Windows and
//   MS-DOS the system finds names in any case itself.
// - HOST_PROGRAM_DATA: marks the program's own constant data that the host may keep in its
//   program file instead of in memory (host/program_data.h).
#pragma once

#include <cstddef>

#ifdef VORDANT_DOS_HOST
#include "host/dos_traits.h"
#else
namespace host {

constexpr std::size_t output_piece_bytes = 4096;
constexpr bool names_are_utf8 = true;
constexpr bool runs_meet = true;
#ifdef _WIN32
constexpr bool locate_reads_directories = false;
#else
constexpr bool locate_reads_directories = true;
#endif

}  // namespace host

#define HOST_PROGRAM_DATA
#endif
