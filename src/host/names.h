// The names of files as the host finds them: locate, and what stands under a located name.
//
// On every host a path is located once (locate), then handed to the other calls of the host
// layer as it was found: "\" and "/" both separate, and a name missing under its exact spelling
// is found in any case. Calling sequence: locate, then any of these calls or the owners' on what
// it gave. Error handling: none of them fails; each answers false (or gives the path as it was)
// where the host cannot tell.
#pragma once

#include <string>

namespace host {

// True when anything stands under the name (a link, even a dangling one, included).
bool exists(const std::string& path);
// True when both located paths name one file (a link is followed): false when either names none.
bool same_file(const std::string& a, const std::string& b);

// The path as the system finds it: with the host's separators, and where a component is missing
// under its exact name, the one name of that directory that differs from it only in the case of
// ASCII letters (two such names are no match). What is not found stays as given. Each directory
// is read at most once per run, and once more when the directory_lock is taken.
std::string locate(const std::string& path);
// When the located `path` is a symbolic link (or a link that the system does not mark, as a link
// of the host's file system under Wine), the located file that it names in full; else empty.
std::string link_target(const std::string& path);
bool is_directory(const std::string& path);
// Read-only: on POSIX the owner has no write permission; elsewhere the read-only attribute.
bool is_readonly(const std::string& path);
// True where a path that begins with "/" names the root of the file system.
bool slash_is_root();

}  // namespace host
