// The MS-DOS values of the constants that callers know of their host (host/traits.h says each).
#pragma once

#include <cstddef>

namespace host {

// Long output goes out from a near heap of a few kilobytes.
constexpr std::size_t output_piece_bytes = 1024;
// A character of a name is a byte, of the code page.
constexpr bool names_are_utf8 = false;
// One program runs at a time.
constexpr bool runs_meet = false;
// DOS finds names in any case itself.
constexpr bool locate_reads_directories = false;

}  // namespace host

// The carried images stay in the program file, beyond the part that DOS loads, so that they take
// no room in the data segment (cmake/msdos.ld places the section).
#define HOST_PROGRAM_DATA __attribute__((section(".farimg")))
