// The command line: the set file path and its completion, the switches and the run mode.
#pragma once

#include <cstdint>
#include <string>

namespace vordant {

constexpr std::int16_t MODE_AUTO = 0;
constexpr std::int16_t MODE_CHECK = 1;
constexpr std::int16_t MODE_DELETE = 2;
constexpr std::int16_t MODE_GIVEN = 3;
constexpr std::int16_t MODE_REMOVE_OTHER = -1;

// A path in its MS-DOS parts.
struct path_parts {
    std::string drive;  // a letter and a colon, or empty
    std::string dir;    // with its trailing separator, or empty
    std::string name;   // at most 8 characters (code points where names are UTF-8)
    std::string ext;    // the dot and at most 3 more characters, or empty
};

path_parts split_path(const std::string& path);
// Drive, directory (a backslash added when it ends in none), name and extension.
std::string make_path(const std::string& drive, const std::string& dir, const std::string& name,
                      const std::string& ext);

// What the command line hands on to the run.
struct command_line {
    std::string setpath;
    std::string setdrive;
    std::string setdir;
    std::string dyndir;  // the TBN.DYN directory, empty when none was given
    std::int16_t mode = MODE_AUTO;
};

// The set file path completed to the extension ".SET", with its drive and directory parts.
command_line complete_setpath(const std::string& arg);

// 1 when text is an accepted release switch; /2.2 and /2.0 set release and strrel.
std::int16_t check_rel(const std::string& text);

// What main does with its words.
enum class start { run, usage, help, version, list };
start classify(int argc, const char* const* argv);

// Reads the set file path and the switches of argv[1] to argv[argc - 1] (argc from 2 to 6).
command_line read_command_line(int argc, const char* const* argv);

}  // namespace vordant
