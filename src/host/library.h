// What the library (src/api/) needs of the host beyond what a run of the program does: the one
// turn at the host that calls from several threads take, and a directory of its own below the
// system's temporary directory, where a set file that a program holds in memory is kept as a file
// while the library works on it. Not built for MS-DOS, which has no library.
//
// The host's tables (its open files, the endings' registry) are the process's, as a run of the
// program is: a call of the library holds the turn (library_turn) from its start to its end, so
// that calls on different handles from different threads run one after the other.
//
// Calling sequence: make_scratch_directory; write_new_file for each file; remove_scratch_directory
// when done. Error handling: each call that fails says so and leaves its reason in `why`; what it
// made is removed again.
#pragma once

#include <cstddef>
#include <string>

#include "host/reason.h"

namespace host {

// The turn at the host, held while the object lives; taken in turn by the threads that ask.
class library_turn {
public:
    library_turn();
    ~library_turn();
    library_turn(const library_turn&) = delete;
    library_turn& operator=(const library_turn&) = delete;
};

// A new directory, which only its owner may read or change: its path without a trailing
// separator, or empty.
std::string make_scratch_directory(reason& why);
// A new file `path` of the n bytes at `data`, where nothing stands under the name: false when it
// cannot be made or written whole (then it is gone).
[[nodiscard]] bool write_new_file(const std::string& path, const void* data, std::size_t n, reason& why);
// Removes every file in the directory, then the directory (silent: what cannot go stays).
void remove_scratch_directory(const std::string& dir);

}  // namespace host
