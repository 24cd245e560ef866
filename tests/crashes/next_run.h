// The next run after a power cut: a change run once more on a crash state, natively or by the
// MS-DOS program in DOSBox, with what it found and what it did.
#pragma once

#include <string>
#include <vector>

#include "sets.h"
#include "trace.h"

namespace crashes {

// What a run did: its status, what it printed, the files it left.
struct outcome {
    int status = -1;
    std::string out;
    directory files;
};

// The next run of a change on a crash state: the directory as it found it once made whole (on
// MS-DOS after the recovery from the backup), and what the change then did.
struct met {
    directory recovered;
    outcome next;
};

// The change that runs next, and the driver files that must bear their entries' dates (--add
// dates a driver as its file is dated).
struct next_change {
    std::vector<std::string> args;
    std::string input;
    std::vector<sets::driver> dated;
};

// Natively: the state written into a directory, made whole as the MS-DOS program makes it where
// `recovers` (its own recovery, host::backup::recover, over the native calls), then changed.
met meet_natively(const next_change& c, const directory& state, bool recovers);
// Natively: the change on a directory that no crash has touched.
outcome run_natively(const next_change& c, const directory& clean);

// In one DOSBox, by the MS-DOS program in `dos_dir`: each state made whole by a check (which
// first recovers from the backup, as every run does) and then changed; and the change on each
// of the clean directories.
void meet_in_dosbox(const std::string& dos_dir, const next_change& c, const std::vector<directory>& states,
                    std::vector<met>& found, const std::vector<directory>& clean, std::vector<outcome>& done);

}  // namespace crashes
