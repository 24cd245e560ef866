// Test helpers for files and for runs of the built program, the same on every host.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fixture.h"

namespace fixture {

std::filesystem::path native(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void write_file(const std::string& path, const bytes& data)
{
    std::ofstream f(native(path), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

void write_file(const std::string& path, const std::string& text)
{
    write_file(path, bytes(text.begin(), text.end()));
}

bytes read_file(const std::string& path)
{
    std::ifstream f(native(path), std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::uint8_t c : read_file(path)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    return lines;
}

void make_dir(const std::string& path) { std::filesystem::create_directories(native(path)); }

// The program under test: the one built beside the tests, or the one VORDANT_TEST_PROGRAM names
// (the 32-bit Windows program runs the 64-bit build's suite so).
std::string program()
{
    const char* other = std::getenv("VORDANT_TEST_PROGRAM");
    return other && *other ? other : VORDANT_EXE;
}

// Its test build, likewise: VORDANT_TEST_FAULTS_PROGRAM names the 32-bit Windows one.
std::string faults_program()
{
    if (on_dos) return (std::filesystem::path(VORDANT_EXE).parent_path() / "VORDANTF.EXE").string();
    const char* other = std::getenv("VORDANT_TEST_FAULTS_PROGRAM");
    return other && *other ? other : VORDANT_FAULTS_EXE;
}

std::string cannot_make(char type)
{
    if (on_dos) return "MS-DOS has no links, FIFOs or owners";
    switch (type) {
    case 'l':
        return on_windows ? "this Windows makes no symbolic links (Wine 8 does not)"
                          : "no symbolic links here";
    case 'h':
        return "no hard links here";
    case 'p':
        return on_windows ? "Windows has no FIFOs" : "no FIFOs here";
    default:
        return on_windows ? "owners and groups are POSIX's" : "needs root: it sets owners";
    }
}

result run(const std::vector<std::string>& args, const run_options& opt)
{
    return run_program(program(), args, opt);
}

}  // namespace fixture
