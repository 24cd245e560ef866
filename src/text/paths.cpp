// Splitting paths into their MS-DOS parts and building the paths derived from them.
#include "text/paths.h"

#include "host/host.h"
#include "text/utf8.h"

namespace vordant {

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Where the name of a path begins: behind its last separator, or behind the drive.
std::size_t name_start(std::string_view path)
{
    const std::size_t at = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    const std::size_t last_sep = path.find_last_of("\\/");
    return last_sep != std::string_view::npos && last_sep >= at ? last_sep + 1 : at;
}

}  // namespace

path_parts split_path(std::string_view path)
{
    path_parts p;
    const std::size_t at = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    p.drive = path.substr(0, at);
    const std::size_t name_at = name_start(path);
    p.dir = path.substr(at, name_at - at);
    // The format's naming rule counts characters, which are bytes on MS-DOS.
    constexpr bool utf8_names = host::names_are_utf8;
    const std::size_t dot = path.find_last_of('.');
    std::size_t name_end = path.size();
    if (dot != std::string_view::npos && dot >= name_at) {
        p.ext = utf8::first_characters(path.substr(dot), 4, utf8_names);
        name_end = dot;
    }
    p.name = utf8::first_characters(path.substr(name_at, name_end - name_at), 8, utf8_names);
    return p;
}

std::string make_path(const std::string& drive, const std::string& dir, const std::string& name,
                      const std::string& ext)
{
    std::string path;
    if (!drive.empty()) {
        path += drive[0];
        path += ':';
    }
    path += dir;
    if (!dir.empty() && !is_sep(dir.back())) path += '\\';
    return path + name + ext;
}

std::string temp_path(std::string dir)
{
    // A directory part ending in two backslashes keeps one.
    const std::size_t n = dir.size();
    if (n >= 2 && dir[n - 2] == '\\') dir.pop_back();
    return dir + "__temp__._$_";
}

std::string backup_path(const std::string& set)
{
    const std::size_t sep = set.find_last_of("\\/:");
    const std::size_t dot = set.find('.', sep == std::string::npos ? 0 : sep + 1);
    return set.substr(0, dot == std::string::npos ? set.size() : dot) + "._$S";
}

}  // namespace vordant
