// Finding the files of a run once.
#include "setfile/places.h"

#include "base/paths.h"
#include "host/names.h"
#include "host/traits.h"

namespace vordant {

places locate_places(const std::string& set_file)
{
    places p;
    p.set_file = set_file;
    p.found = host::locate(set_file);
    const std::string linked = host::link_target(p.found);
    p.target = linked.empty() ? p.found : linked;
    // A set file reached through a link is rebuilt beside the file it names.
    const path_parts parts = split_path<host::names_are_utf8>(linked.empty() ? set_file : linked);
    p.temporary = temp_path(parts.drive, parts.dir);
    return p;
}

void locate_temporary(places& at) { at.temporary_found = host::locate(at.temporary); }

}  // namespace vordant
