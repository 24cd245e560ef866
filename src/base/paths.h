// Paths in their MS-DOS parts, and the paths that the program derives from the set file's. Every
// splitting of a path is here; what the host decides (whether names are UTF-8) comes as a
// parameter, so these rules stand below the host.
#pragma once

#include <string>
#include <string_view>

namespace vordant {

// A path in its MS-DOS parts: views into the path that split_path was given.
struct path_parts {
    std::string_view drive;  // a letter and a colon, or empty
    std::string_view dir;    // with its trailing separator, or empty; never cut
    std::string_view name;   // at most 8 characters (code points where names are UTF-8)
    std::string_view ext;    // the dot and at most 3 more characters, or empty
};

// Names are cut after 8 and 3 characters: code points where the host's names are UTF-8
// (host::names_are_utf8), bytes otherwise.
template <bool names_are_utf8>
path_parts split_path(std::string_view path);
// Drive, directory (a backslash added when it ends in none), name and extension.
std::string make_path(std::string_view drive, std::string_view dir, std::string_view name,
                      std::string_view ext);

// The temporary file of a rewrite, "__temp__._$_", in the place that a drive and a directory as
// the set file's path gives them (either or both empty) name.
std::string temp_path(std::string_view drive, std::string_view dir);

// The lock file of the set file's directory, "__temp__._$L", beside the temporary file `temp`.
std::string lock_path(const std::string& temp);

// The backup name of a set file during its replacement on MS-DOS: its directory and name with
// the extension "._$S" ("MAIN.SET" gives "MAIN._$S").
std::string backup_path(const std::string& set);

}  // namespace vordant
