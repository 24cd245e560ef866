// The file-system models of the crash checker: which of a run's operations a power cut at each
// point may have left on the disk, and the directories that result (doc/developing.md says each).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "trace.h"

namespace crashes {

enum class model {
    ext4_ordered,  // POSIX: ext4 with data=ordered
    posix_weak,    // POSIX: what the calls alone promise
    ntfs,          // Windows: NTFS
    fat,           // MS-DOS: FAT through DOS's buffers
    cache,         // MS-DOS: FAT under a write-behind disk cache
};
const char* model_name(model m);

// One directory that a power cut can leave: after `point` operations of the run were issued (the
// run's end is point == trace.size()), with what reached the disk of each.
struct crash_state {
    std::size_t point = 0;
    directory files;
    std::string broken;  // why no run can meet it as a directory (two entries of one name), or empty
};

// Every crash state the model allows at every point of the run, at most `limit` a point (all of
// them where there are no more; else the extremes, each choice alone, and a fixed sample), each
// handed to `visit`. Gives the count.
std::size_t sweep(model m, const directory& before, const std::vector<record>& trace, std::size_t limit,
                  const std::function<void(const crash_state&)>& visit);

}  // namespace crashes
