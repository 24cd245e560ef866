// A recorded run's disk operations as the seam's trace holds them, and a directory's files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/seam.h"

namespace crashes {

using bytes = std::vector<std::uint8_t>;
using host::seam::op;

// One operation: its system handle, position and bytes; a path's operations name it in `a`,
// a rename its target in `b`, each as the file's name alone.
struct record {
    op what = op::close;
    std::uint32_t h = 0;
    std::uint32_t pos = 0;
    bytes data;
    std::string a, b;
};

// The handle of a record that names files, not a handle.
constexpr std::uint32_t no_handle = 0xFFFFFFFF;

// The records of a trace file; empty when it cannot be read or is cut short.
std::vector<record> read_trace(const std::string& path);
// The last component of a path as a host gave it ("\\", "/" and ":" separate).
std::string base_name(const std::string& path);
// One line for a record, for the reports of lost states.
std::string describe(const record& r);

// The files of one directory, by name.
using directory = std::map<std::string, bytes>;

// The directory after every record of the run has taken effect, as the run itself saw it;
// `set_states` gets what stood under `set` after each operation that put a file there.
directory replay_all(const directory& before, const std::vector<record>& trace, const std::string& set,
                     std::vector<bytes>& set_states);

}  // namespace crashes
