// make faults: every host call of a run failing in turn, a kill after every host call, SIGINT
// after every host call, and runs at the same time. Nothing may be lost: the set file is always
// old or new, and whole; an interrupted run leaves nothing beside it (an extraction: nothing but
// whole driver files) and ends with status 1, or with its own once the set file is replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fault_table.h"
#include "fixture.h"
#include "sets.h"
#include "together.h"

namespace {

using namespace sets;
using fixture::result;
using fixture::run_options;

// Every name below the directory, without following links, sorted.
std::vector<std::string> tree(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(e.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The set file's bytes, through a link; a marker for what is no regular file (never read: a FIFO
// would wait).
bytes state_of(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return bytes{'n', 'o', 'n', 'e'};
    return fixture::read_file(path);
}

std::string link_of(const std::string& path)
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

void prepare(prepared& p, const fault_case& c)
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

result run_faulty(const prepared& p, const fault_case& c, const std::vector<std::string>& env)
{
    run_options opt = fixture::in(p.dir.path(), c.input);
    opt.env = env;
    return fixture::run_program(fixture::faults_program(), p.args, opt);
}

std::vector<std::string> files_of(const fault_case& c)
{
    std::vector<std::string> f{S};
    if (c.dyn_length) f.push_back("TBN.DYN");
    for (const driver& d : c.drivers)
        f.push_back(drv_name(d));
    f.insert(f.end(), c.also.begin(), c.also.end());
    std::sort(f.begin(), f.end());
    return f;
}

// What is wrong with the driver files that a run of --extract left (see extraction_fault): each
// must also bear its entry's date and time.
std::string extraction_fault(const prepared& p, const fault_case& c, bool leftovers, bool complete)
{
    return ::extraction_fault(c, beside(tree(p.dir.path()), files_of(c)), leftovers, complete,
                              [&](const std::string& name, const driver& d) {
                                  return fixture::read_file(p.dir / name) == drv_of(d) &&
                                         fixture::dos_mtime(p.dir / name) ==
                                             std::pair<std::uint16_t, std::uint16_t>{d.entry.date,
                                                                                     d.entry.time};
                              });
}

// After a run that left the temporary file behind, a clean run must cope with it; after an
// extraction that was cut short, it writes what is missing and loses nothing.
bool next_run_copes(const prepared& p, const fault_case& c)
{
    const result r = fixture::run(p.args, fixture::in(p.dir.path(), c.input));
    if (!c.written.empty())
        return (r.status == 0 || r.status == 1) && state_of(p.dir / S) == set_of(c.before) &&
               extraction_fault(p, c, true, true).empty();
    return r.status >= 0 && tree(p.dir.path()) == files_of(c) &&
           (c.arrange || setbuild::parse_set(state_of(p.dir / S)));
}

void run_case(const fault_case& c, const known_lines& lines, tally& faults, tally& kills, tally& interrupts)
{
    const bool verbose = std::find(c.args.begin(), c.args.end(), "/V") != c.args.end();
    // The clean run: its calls, its status, and the set file after each replacement.
    fixture::temp_dir logdir;
    prepared clean;
    prepare(clean, c);
    const bytes old = state_of(clean.dir / S);
    const result r0 = run_faulty(clean, c, {"VORDANT_CALL_LOG=" + (logdir / "calls")});
    const bytes final_file = state_of(clean.dir / S);
    const std::vector<std::string> calls = fixture::read_lines(logdir / "calls");
    const long k = static_cast<long>(calls.size());
    // states[j]: the set file once j replacements have been made.
    std::vector<bytes> states{old};
    std::vector<long> replace_at;
    for (long n = 1; n <= k; ++n) {
        if (calls[static_cast<std::size_t>(n - 1)] != "replace") continue;
        prepared p;
        prepare(p, c);
        run_faulty(p, c, {"VORDANT_KILL_AT=" + std::to_string(n)});
        states.push_back(state_of(p.dir / S));
        replace_at.push_back(n);
    }
    if (states.back() != final_file)
        faults.bad(c.name + ": the last replacement does not give the final file");

    for (long n = 1; n <= k; ++n) {
        const std::string at =
            c.name + " call " + std::to_string(n) + " (" + calls[static_cast<std::size_t>(n - 1)] + ")";
        prepared p;
        prepare(p, c);
        const result r = run_faulty(p, c, {"VORDANT_FAIL_AT=" + std::to_string(n)});
        ++faults.injected;
        const bytes now = state_of(p.dir / S);
        std::size_t done = 0;  // replacements made before the failing call
        while (done < replace_at.size() && replace_at[done] < n)
            ++done;
        bool known_state = false;
        for (std::size_t j = 0; j <= done; ++j)
            known_state = known_state || now == states[j];
        const bool tolerated = r.status == r0.status && now == final_file;
        const bool failed_cleanly = r.status == 1 && known_state;
        const bool probe_fell_back = c.check_status && r.status == *c.check_status && now == old;
        if (!known_state && now != final_file) ++faults.lost;
        bool ok = true;
        if (r.status < 0) {
            faults.bad(at + ": crashed");
            ok = false;
        } else if (!tolerated && !failed_cleanly && !probe_fell_back) {
            faults.bad(at + ": status " + std::to_string(r.status) + " with the set file " +
                       (known_state         ? "as before"
                        : now == final_file ? "new"
                                            : "neither old nor new"));
            ok = false;
        }
        if (c.intact && !c.intact(p.dir)) {
            faults.bad(at + ": changed what stands beside the set file");
            ok = false;
        }
        const bool cleanup_failed = calls[static_cast<std::size_t>(n - 1)] == "remove";
        if (!c.written.empty()) {
            // A success wrote every driver; a failure only whole ones.
            std::string wrong = extraction_fault(p, c, cleanup_failed, r.status == 0);
            if (wrong.empty() && cleanup_failed && !next_run_copes(p, c))
                wrong = "the next run does not cope";
            if (!wrong.empty()) {
                faults.bad(at + ": " + wrong);
                ok = false;
            }
        } else if (tree(p.dir.path()) != files_of(c)) {
            if (!cleanup_failed || !next_run_copes(p, c)) {
                faults.bad(at + ": left files behind");
                ok = false;
            }
        }
        if (verbose) {
            if (const auto line = lines.stray(r.out)) {
                faults.bad(at + ": printed \"" + *line + "\"");
                ok = false;
            }
        } else if (!r.out.empty() && c.leading.empty()) {  // a long option prints its own lines
            faults.bad(at + ": printed without /V");
            ok = false;
        }
        if (ok) ++faults.survived;
    }

    // A kill (SIGKILL) or an interrupt (SIGINT) after every call. The set file is whole either
    // way; an interrupted run ends with status 1 (or, once it has replaced the set file, with its
    // own) and leaves nothing beside it, and what a killed one leaves, the next run copes with.
    for (const bool interrupt : {false, true}) {
        tally& t = interrupt ? interrupts : kills;
        for (long n = 1; n <= k; ++n) {
            const std::string at =
                c.name + (interrupt ? " SIGINT" : " kill") + " after call " + std::to_string(n);
            prepared p;
            prepare(p, c);
            const std::vector<std::string> stop =
                interrupt
                    ? std::vector<std::string>{"VORDANT_SIGNAL_AT=" + std::to_string(n), "VORDANT_SIGNAL=2"}
                    : std::vector<std::string>{"VORDANT_KILL_AT=" + std::to_string(n)};
            const result r = run_faulty(p, c, stop);
            ++t.injected;
            const bytes now = state_of(p.dir / S);
            bool whole = now == final_file;
            for (const bytes& s : states)
                whole = whole || now == s;
            bool ok = true;
            if (!whole) {
                ++t.lost;
                t.bad(at + ": the set file is neither old nor new");
                ok = false;
            }
            // Once a set file is replaced, an interrupt lets the run end with its own status.
            const bool replaced = !replace_at.empty() && replace_at.front() <= n;
            const bool ran_on = replaced && r.status == r0.status && now == final_file;
            if (interrupt && r.status != 1 && !ran_on) {
                t.bad(at + ": status " + std::to_string(r.status));
                ok = false;
            }
            if (c.intact && !c.intact(p.dir)) {
                t.bad(at + ": changed what stands beside the set file");
                ok = false;
            }
            if (!c.written.empty()) {
                // Only whole driver files, and what a kill leaves the next run copes with.
                std::string wrong = extraction_fault(p, c, !interrupt, false);
                if (wrong.empty() && !interrupt && !next_run_copes(p, c))
                    wrong = "the next run does not cope";
                if (!wrong.empty()) {
                    t.bad(at + ": " + wrong);
                    ok = false;
                }
            } else if (tree(p.dir.path()) != files_of(c) && (interrupt || !next_run_copes(p, c))) {
                t.bad(at + (interrupt ? ": left files behind"
                                      : ": the next run does not cope with what was left"));
                ok = false;
            }
            if (ok) ++t.survived;
        }
    }
}

// 16 runs started together on one set file, mixing updates and removals, many times over.
void run_concurrent(tally& t, int rounds)
{
    const fixture::together runs(S, set_of({A(), Q(0x0110), B(), C()}),
                                 {"/2.0", "/2.2", "/D", "/2.01", "/2.2", "/D", "/2.0", "/C", "/2.2", "/D",
                                  "/2.0", "/2.01", "/D", "/2.2", "/2.0", "/D"});
    for (int round = 0; round < rounds; ++round) {
        const fixture::together::outcome o = runs.round();
        const std::string at = "round " + std::to_string(round) + ": ";
        for (const std::string& w : o.wrong)
            t.bad(at + w);
        if (!o.known_final) {
            ++t.lost;
            t.bad(at + "a set file no serial order gives");
        }
        if (!o.clean) t.bad(at + "files left behind");
        ++t.injected;
        if (o.ok()) ++t.survived;
    }
}

}  // namespace

int main()
{
    std::vector<fault_case> table = changing_runs();
    const std::vector<fault_case> posix_only = {
        {"planted temporary link /V",
         {A(), Q(0x0110)},
         {"/2.0", "/V"},
         "",
         0,
         {},
         [](const fixture::temp_dir& d) {
             fixture::make_dir(d / "other");
             fixture::write_file(d / "other/keep.txt", std::string("keep"));
             ::symlink("other/keep.txt", (d / T).c_str());
         },
         {T, "other", "other/keep.txt"},
         [](const fixture::temp_dir& d) {
             return link_of(d / T) == "other/keep.txt" &&
                    fixture::read_file(d / "other/keep.txt") == bytes{'k', 'e', 'e', 'p'};
         }},
        {"set file a FIFO",
         {},
         {"/2.0", "/V"},
         "",
         0,
         {},
         [](const fixture::temp_dir& d) {
             std::filesystem::remove(d / S);
             ::mkfifo((d / S).c_str(), 0644);
         },
         {},
         [](const fixture::temp_dir& d) {
             struct stat st {};
             return ::lstat((d / S).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"set file a link /V",
         {A(), Q(0x0110), B()},
         {"/2.0", "/V"},
         "",
         0,
         {},
         [](const fixture::temp_dir& d) {
             fixture::make_dir(d / "real");
             std::filesystem::rename(d / S, d / ("real/" + S));
             ::symlink(("real/" + S).c_str(), (d / S).c_str());
         },
         {"real", "real/" + S},
         [](const fixture::temp_dir& d) { return link_of(d / S) == "real/" + S; }},
    };
    table.insert(table.end(), posix_only.begin(), posix_only.end());
    const known_lines lines;
    tally faults, kills, interrupts, together;
    for (const fault_case& c : table)
        run_case(c, lines, faults, kills, interrupts);
    run_concurrent(together, 50);
    std::printf("kills: %ld after every host call, %ld survived, %ld lost\n", kills.injected, kills.survived,
                kills.lost);
    std::printf("interrupts: %ld after every host call, %ld survived, %ld lost\n", interrupts.injected,
                interrupts.survived, interrupts.lost);
    std::printf("together: %ld rounds of 16 runs, %ld matched a serial order\n", together.injected,
                together.survived);
    const long injected = faults.injected + kills.injected + interrupts.injected;
    const long survived = faults.survived + kills.survived + interrupts.survived;
    const long lost = faults.lost + kills.lost + interrupts.lost + together.lost;
    std::printf("faults: %ld injected, %ld survived, %ld lost\n", injected, survived, lost);
    return faults.failed + kills.failed + interrupts.failed + together.failed == 0 ? 0 : 1;
}
