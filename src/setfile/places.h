// Where the files of a run are: found once, at the start, from the set file's path as typed.
#pragma once

#include <string>

namespace vordant {

struct places {
    std::string set_file;         // as typed and completed: the name that every message shows
    std::string found;            // as the system finds it (host::locate): the file that is read
    std::string target;           // the file that a rewrite replaces: found, or the file a link names
    std::string temporary;        // the temporary file, as messages show it: in the set file's directory
                                  // as typed, or beside the file a link names
    std::string temporary_found;  // ... as the system finds it, for a run that rewrites
};

// The places of the set file `set_file` that the system finds as `found`: the file a link names,
// and the temporary file.
places places_of(const std::string& set_file, const std::string& found);
// Locates the set file (its case resolved, a link followed), and names the temporary file.
places locate_places(const std::string& set_file);
// Locates the temporary file, for a run that rewrites the set file (a check never looks for it).
void locate_temporary(places& at);

}  // namespace vordant
