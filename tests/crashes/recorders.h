// The recordings of the changes on each host: its test build run with the seam's trace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fault_table.h"
#include "models.h"
#include "trace.h"

namespace crashes {

// A change of the table; `no_set`: no set file stands before it.
struct crash_case {
    fault_case c;
    bool no_set = false;
};

// One change as a host's test build made it.
struct recording {
    bool recorded = false;
    int status = -1;
    directory before, after;  // the directory's files before and after the run
    std::vector<record> trace;
};

// A host's replacement sequence: how its changes are recorded, the models of its file systems,
// and whether its next run first makes the set file whole from a backup.
struct host_sequence {
    std::string name;
    std::vector<model> models;
    bool recovers = false;
    std::function<std::vector<recording>(const std::vector<crash_case>&)> record;
};

struct recorder_settings {
    std::string windows_program;  // vordant_faults.exe
    std::string wine;             // the wine64 that runs it (its prefix from WINEPREFIX)
    std::string dos_dir;          // the directory of VORDANTF.EXE
};

// The sequences of the hosts named in `hosts` (posix, windows, dos, comma-separated).
std::vector<host_sequence> host_sequences(const recorder_settings& where, const std::string& hosts);

// The files of a directory (regular files at its top), by name.
directory read_directory(const std::string& dir);
// Writes the files of a change's directory before its run into `dir`.
void prepare(const crash_case& k, const std::string& dir);

}  // namespace crashes
