// Extracting drivers from a set file into driver files (setfile/driver_file.h).
//
// extract_drivers goes through the entries of a set file that has been read, in directory
// order, takes those that `wanted` selects (setfile/selection.h), and writes each into the
// directory `dir` as a new driver file: its header, then its body, with the entry's date and time
// as the file's (a date or time that is none, such as a date word of 0, gives the earliest the
// form holds, 1980-01-01 00:00:00). Each is written without a name where the host can, else under
// a name of the run's own, NAME._$_, made new beside it, and takes its name only when it is
// complete, dated and on the disk; an ending of the run removes it before then. The drivers go in
// batches (host::file_batch), whose data are made durable together and whose names are given, and
// made durable, together: the flushes of a run do not grow with its drivers. It never overwrites a
// file (one that stands under the name in any case is left and named), never writes through a
// link, and never writes a driver whose body lies outside the set file or whose drvsize is below
// 64. What happens to each entry it tells `log`, in the order of the directory; it prints nothing.
//
// Error handling: an entry that cannot be written is told to `log` (exists, unsound, or failed
// with its failure: the step, the driver's path and the reason of its own failing call) and the
// extraction goes on with the next; nothing of that driver stays under its name or the run's.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "setfile/failure.h"
#include "setfile/finding.h"
#include "setfile/outcome.h"
#include "setfile/selection.h"
#include "setfile/set_file.h"

namespace vordant {

class extraction_log {
public:
    // Written as `file`; `safe_name` when the short name made no valid file name.
    virtual void written(const LIBRARY_HEADER& e, const std::string& file, bool safe_name) = 0;
    // Not written: `file` exists already.
    virtual void exists(const LIBRARY_HEADER& e, const std::string& file) = 0;
    // Not written: what the integrity check finds of the entry.
    virtual void unsound(const LIBRARY_HEADER& e, const finding& f) = 0;
    // Not written: its body cannot be read, or its file cannot be made, written or named
    // (nothing of it stays).
    virtual void failed(const LIBRARY_HEADER& e, const failure& f) = 0;

protected:
    ~extraction_log() = default;
};

// The items of `wanted` that select no entry are missing from it afterwards. Ends in done; failed
// when any entry taken was not written (each told to `log` with its failure); else missing when
// any item is missing.
result extract_drivers(set_file& set, const std::string& dir, entry_selection& wanted, extraction_log& log);

}  // namespace vordant
