// Splitting paths into their MS-DOS parts and building the paths derived from them.
#include "base/paths.h"

#include "base/utf8.h"

namespace vordant {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

std::string_view part(std::string_view path, std::size_t from, std::size_t to)
{
    return std::string_view(path.data() + from, to - from);
}

}  // namespace

template <bool names_are_utf8>
path_parts split_path(std::string_view path)
{
    path_parts p;
    const std::size_t at = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    p.drive = part(path, 0, at);
    // One pass back from the end: the name begins behind the last separator (or the drive), and
    // its extension at its last dot.
    std::size_t name_at = path.size();
    std::size_t name_end = path.size();
    while (name_at > at && !is_sep(path[name_at - 1])) {
        --name_at;
        if (path[name_at] == '.' && name_end == path.size()) name_end = name_at;
    }
    p.dir = part(path, at, name_at);
    // The format's naming rule counts characters, which are bytes on MS-DOS.
    if (name_end < path.size())
        p.ext = utf8::first_characters(part(path, name_end, path.size()), 4, names_are_utf8);
    p.name = utf8::first_characters(part(path, name_at, name_end), 8, names_are_utf8);
    return p;
}

// Both rules: the host takes its own, and the tests ask both.
template path_parts split_path<false>(std::string_view path);
template path_parts split_path<true>(std::string_view path);

std::string make_path(std::string_view drive, std::string_view dir, std::string_view name,
                      std::string_view ext)
{
    const bool separate = !dir.empty() && !is_sep(dir.back());
    std::string path;
    path.reserve(2 + dir.size() + 1 + name.size() + ext.size());
    if (!drive.empty()) {
        path += drive[0];
        path += ':';
    }
    path += dir;
    if (separate) path += '\\';
    path += name;
    path += ext;
    return path;
}

std::string temp_path(std::string_view drive, std::string_view dir)
{
    // A directory part ending in two backslashes keeps one.
    const std::size_t n = dir.size();
    if (n >= 2 && dir[n - 2] == '\\') dir.remove_suffix(1);
    std::string path;
    path.reserve(drive.size() + dir.size() + 12);
    path += drive;
    path += dir;
    path += "__temp__._$_";
    return path;
}

std::string lock_path(const std::string& temp)
{
    std::string lock = temp;
    lock.back() = 'L';  // "__temp__._$_" becomes "__temp__._$L"
    return lock;
}

std::string backup_path(const std::string& set)
{
    // The name's first dot, behind the last separator or drive colon.
    std::size_t name_at = set.size();
    while (name_at > 0 && !is_sep(set[name_at - 1]) && set[name_at - 1] != ':')
        --name_at;
    std::size_t dot = name_at;
    while (dot < set.size() && set[dot] != '.')
        ++dot;
    std::string path;
    path.reserve(dot + 4);
    path.append(set, 0, dot);
    path += "._$S";
    return path;
}

}  // namespace vordant
