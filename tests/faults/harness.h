// The pieces of make faults that its sweeps share: the tally, a prepared directory, the lines a
// run may print, and what stands in a directory.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fault_table.h"
#include "fixture.h"
#include "sets.h"

namespace faults {

using namespace sets;
using fixture::result;
using fixture::run_options;

// Every name below the directory, without following links, sorted.
inline std::vector<std::string> tree(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(e.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The set file's bytes, through a link; a marker for what is no regular file (never read: a FIFO
// would wait).
inline bytes state_of(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return bytes{'n', 'o', 'n', 'e'};
    return fixture::read_file(path);
}

inline std::string link_of(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::read_symlink(path, ec).string();
}

// Every line the program may print: the lines of the table rows, "%s" standing for anything.
class known_lines {
public:
    known_lines()
    {
        auto add = [this](const char* row) {
            std::string text = row;
            std::size_t at = 0;
            while (at <= text.size()) {
                std::size_t end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                const std::string line = text.substr(at, end - at);
                if (!line.empty()) patterns_.emplace_back(pattern(line));
                at = end + 1;
            }
        };
        for (const char* row : vordant::message)
            add(row);
        for (const char* row : vordant::error)
            add(row);
    }
    // The first line that no row explains, or nothing.
    std::optional<std::string> stray(const std::string& out) const
    {
        std::size_t at = 0;
        while (at < out.size()) {
            std::size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(at, end - at);
            at = end + 1;
            if (line.empty()) continue;
            bool ok = false;
            for (const std::regex& p : patterns_)
                ok = ok || std::regex_match(line, p);
            if (!ok) return line;
        }
        return std::nullopt;
    }

private:
    static std::regex pattern(const std::string& line)
    {
        std::string re;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line.compare(i, 2, "%s") == 0) {
                re += ".*";
                ++i;
            } else if (std::string("\\^$.|?*+()[]{}").find(line[i]) != std::string::npos) {
                re += '\\';
                re += line[i];
            } else {
                re += line[i];
            }
        }
        return std::regex(".*" + re + ".*");  // rows printed back to back share a line
    }
    std::vector<std::regex> patterns_;
};

struct tally {
    long injected = 0;
    long survived = 0;
    long lost = 0;
    long failed = 0;
    void bad(const std::string& what)
    {
        ++failed;
        std::printf("FAIL %s\n", what.c_str());
    }
};

struct prepared {
    fixture::temp_dir dir;
    std::vector<std::string> args;
};

inline void prepare(prepared& p, const fault_case& c)
{
    fixture::write_file(p.dir / S, set_of(c.before));
    if (c.dyn_length) fixture::write_file(p.dir / "TBN.DYN", std::string(c.dyn_length, 'x'));
    for (const driver& d : c.drivers) {
        fixture::write_file(p.dir / drv_name(d), drv_of(d));
        fixture::set_dos_mtime(p.dir / drv_name(d), d.entry.date, d.entry.time);  // every run alike
    }
    if (c.arrange) c.arrange(p.dir);
    p.args = c.leading;
    p.args.push_back(S);
    p.args.insert(p.args.end(), c.args.begin(), c.args.end());
}

inline result run_faulty(const prepared& p, const fault_case& c, const std::vector<std::string>& env)
{
    run_options opt = fixture::in(p.dir.path(), c.input);
    opt.env = env;
    return fixture::run_program(fixture::faults_program(), p.args, opt);
}

inline std::vector<std::string> files_of(const fault_case& c)
{
    std::vector<std::string> f{S};
    if (c.dyn_length) f.push_back("TBN.DYN");
    for (const driver& d : c.drivers)
        f.push_back(drv_name(d));
    f.insert(f.end(), c.also.begin(), c.also.end());
    std::sort(f.begin(), f.end());
    return f;
}

// A signal at every system call of each change of `table`, and every system call failing in turn
// (with EIO), through strace's fault injector.
void sweep_system_calls(const std::vector<fault_case>& table, const std::string& strace,
                        const known_lines& lines, tally& signalled, tally& failed);
// Two runs on the largest set file (made by mkset) while the directory's mode or the lock file's
// changes under the first, `trials` times each.
void run_races(const std::string& mkset, int trials, tally& t);

}  // namespace faults
