// The program's own constant data, which a host may keep in its program file instead of in memory.
//
// Owner: the program. Calling sequence: the data marked HOST_PROGRAM_DATA (host/traits.h) where
// it is defined, then read through read_program_data, a piece at a time, never through the
// object itself. Error handling: false when a piece cannot be read, and no reason.
#pragma once

#include <cstddef>

#include "host/far_memory.h"
#include "host/traits.h"

namespace host {

// The program's own constant data that a host may keep on disk instead of in memory: MS-DOS keeps
// the carried images in its program file, beyond the part it loads, so that they take no room in
// its data segment. HOST_PROGRAM_DATA marks such data where it is defined; it is read only
// through read_program_data: n bytes from offset `at` of the object at `data`. False when they
// cannot be read.
[[nodiscard]] bool read_program_data(const void* data, std::size_t at, void* to, std::size_t n);
[[nodiscard]] bool read_program_data(const void* data, std::size_t at, far_block& to, std::size_t n);

}  // namespace host
