// Extracting drivers from a set file into driver files (setfile/driver_file.h).
//
// extract_drivers goes through the entries of a set file read as the listing reads it, in
// directory order, takes those that `wanted` names (every entry when it is empty), and writes
// each into the directory `dir` as a new driver file: its header, then its body, with the entry's
// date and time as the file's. It never overwrites a file (one that stands under the name in any
// case is left and named), never writes through a link, and never writes a driver whose body lies
// outside the set file or whose drvsize is below 64. What happens to each entry it tells `log`.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "setfile/integrity.h"

namespace vordant {

class extraction_log {
public:
    // Written as `file`; `safe_name` when the short name made no valid file name.
    virtual void written(const LIBRARY_HEADER& e, const std::string& file, bool safe_name) = 0;
    // Not written: `file` exists already.
    virtual void exists(const LIBRARY_HEADER& e, const std::string& file) = 0;
    // Not written: what the integrity check finds of the entry.
    virtual void unsound(const LIBRARY_HEADER& e, const finding& f) = 0;
    // Not written: its body cannot be read, or `file` cannot be made or written (nothing stays).
    virtual void failed(const LIBRARY_HEADER& e, const std::string& file) = 0;

protected:
    ~extraction_log() = default;
};

// The names of `wanted` that no entry bears are in `missing`. False when any entry taken was not
// written, or any name is missing.
bool extract_drivers(listed_file& set, const std::string& dir, const std::vector<std::array<char, 8>>& wanted,
                     extraction_log& log, std::vector<std::array<char, 8>>& missing);

}  // namespace vordant
