// Finding the files of a run once.
#include "setfile/places.h"

#include "base/paths.h"
#include "host/names.h"
#include "host/traits.h"

namespace vordant {

namespace {

// Inlined in both: the MS-DOS program calls only locate_places, and keeps one copy.
[[gnu::always_inline]] inline places placed(const std::string& set_file, const std::string& found)
{
    places p;
    p.set_file = set_file;
    p.found = found;
    const std::string linked = host::link_target(p.found);
    p.target = linked.empty() ? p.found : linked;
    // A set file reached through a link is rebuilt beside the file it names.
    const path_parts parts = split_path<host::names_are_utf8>(linked.empty() ? set_file : linked);
    p.temporary = temp_path(parts.drive, parts.dir);
    return p;
}

}  // namespace

places places_of(const std::string& set_file, const std::string& found) { return placed(set_file, found); }

places locate_places(const std::string& set_file) { return placed(set_file, host::locate(set_file)); }

void locate_temporary(places& at) { at.temporary_found = host::locate(at.temporary); }

}  // namespace vordant
