// The recovery of a set file whose replacement through a backup name was interrupted.
//
// Owner: none; the call works on names alone. Calling sequence: recover after locate, before the
// set file is read (and, for a change, under the directory_lock). Error handling: none is told;
// what cannot be made whole is left as it was, and the read that follows finds it.
#pragma once

#include <string>

namespace host {

// Makes the set file whole again where its replacement through a backup name (MS-DOS) was
// interrupted between its steps. `set` is located; `temp`, its temporary file, is located here
// only where such a replacement can have been (a check of a set file never looks for it). Silent.
void recover(const std::string& set, const std::string& temp);

}  // namespace host
