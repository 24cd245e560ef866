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
#include "harness.h"
#include "sets.h"
#include "together.h"

namespace {

using namespace sets;
using namespace faults;
using fixture::result;
using fixture::run_options;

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

int main(int argc, char** argv)
{
    // --strace=PATH: the system-call sweep through strace; --mkset=PATH: the races on the largest
    // set file that it makes.
    std::string strace, mkset;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--strace=", 0) == 0) strace = a.substr(9);
        if (a.rfind("--mkset=", 0) == 0) mkset = a.substr(8);
    }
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
    tally syscalls, syscall_failures, races;
    if (!strace.empty()) {
        // The changes of each kind: an update and a removal with their rows, the librarian's.
        std::vector<fault_case> swept;
        for (const fault_case& c : table)
            if (c.name == "update over an older manager /V" || c.name == "removal of one manager /V" ||
                c.name == "--add replacing one and adding two" || c.name == "--delete of two names" ||
                c.name == "--extract of two names")
                swept.push_back(c);
        sweep_system_calls(swept, strace, lines, syscalls, syscall_failures);
        std::printf("system calls: %ld signals, %ld survived, %ld lost\n", syscalls.injected,
                    syscalls.survived, syscalls.lost);
        std::printf("system calls: %ld failed, %ld survived, %ld lost\n", syscall_failures.injected,
                    syscall_failures.survived, syscall_failures.lost);
    }
    if (!mkset.empty()) {
        run_races(mkset, 50, races);
        std::printf("races: %ld trials, %ld held, %ld lost\n", races.injected, races.survived, races.lost);
    }
    std::printf("kills: %ld after every host call, %ld survived, %ld lost\n", kills.injected, kills.survived,
                kills.lost);
    std::printf("interrupts: %ld after every host call, %ld survived, %ld lost\n", interrupts.injected,
                interrupts.survived, interrupts.lost);
    std::printf("together: %ld rounds of 16 runs, %ld matched a serial order\n", together.injected,
                together.survived);
    const long injected = faults.injected + kills.injected + interrupts.injected + syscalls.injected +
                          syscall_failures.injected;
    const long survived = faults.survived + kills.survived + interrupts.survived + syscalls.survived +
                          syscall_failures.survived;
    const long lost = faults.lost + kills.lost + interrupts.lost + together.lost + syscalls.lost +
                      syscall_failures.lost + races.lost;
    std::printf("faults: %ld injected, %ld survived, %ld lost\n", injected, survived, lost);
    const long failed = faults.failed + kills.failed + interrupts.failed + together.failed + syscalls.failed +
                        syscall_failures.failed + races.failed;
    return failed == 0 ? 0 : 1;
}
