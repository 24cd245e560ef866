// make faults-dos: the runs that change a set file, run by the DOS program in DOSBox with every
// host call failing in turn, with a stop (function 4Ch, no clean-up) after every call, and with
// Ctrl-C (INT 23h) after every call; each followed by a recovery run. The set file must be whole
// (old or new) after the fault and whole with nothing beside it after the recovery run; after
// Ctrl-C the run itself must leave it whole with nothing beside it, and end with status 1. An
// extraction leaves the set file as it was and only whole driver files beside it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "dos_batch.h"
#include "fault_table.h"
#include "fixture.h"

namespace {

using namespace sets;

const std::string dos_dir = std::filesystem::path(VORDANT_EXE).parent_path().string();
constexpr int STOPPED = 99;                // the status of a stopped run
constexpr char kinds[] = {'F', 'K', 'I'};  // a call failed, a stop after it, Ctrl-C after it
const int statuses[] = {0, 1, 10, 11, 12, 13, 20, STOPPED, 255};

struct tally {
    long injected = 0, survived = 0, lost = 0, failed = 0;
    std::vector<std::string> bad;
    void fail(const std::string& what)
    {
        ++failed;
        bad.push_back(what);
    }
};

// One DOSBox: C: the directory of the runs, D: the scratch directory with the batch file, E: the programs.
void dosbox(const std::string& root, const fixture::temp_dir& scratch, const std::string& bat)
{
    fixture::write_file(scratch / "RUN.BAT", "@ECHO OFF\r\nC:\r\n" + bat + "EXIT\r\n");
    fixture::write_file(scratch / "DOSBOX.CNF", std::string("[cpu]\ncycles=max\n"));
    const std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 dosbox -noconsole -conf '" +
        (scratch / "DOSBOX.CNF") + "' -c 'mount c \"" + root + "\"' -c 'mount d \"" + scratch.path() +
        "\"' -c 'mount e \"" + dos_dir + "\"' -c 'D:\\RUN.BAT' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::printf("dosbox failed\n");
}

// The lines of one run in C:\<dir>: its settings, the program, its ERRORLEVEL into D:\<tag>.RC.
std::string run_lines(const std::string& dir, const std::string& program, const fault_case& c,
                      const std::vector<std::string>& settings, const std::string& tag)
{
    std::string bat = "CD \\" + dir + "\r\n";
    for (const std::string& s : settings)
        bat += "SET " + s + "\r\n";
    bat += "E:\\" + program;
    for (const std::string& w : c.leading)
        bat += " " + w;
    bat += " " + S;
    for (const std::string& a : c.args)
        bat += " " + a;
    bat += " < D:\\IN.TXT > NUL\r\n";
    bat += fixture::errorlevel_lines(tag, statuses);
    for (const std::string& s : settings)
        bat += "SET " + s.substr(0, s.find('=') + 1) + "\r\n";
    return bat;
}

int status_of(const fixture::temp_dir& scratch, const std::string& tag)
{
    if (!fixture::exists(scratch / (tag + ".RC"))) return -1;
    const bytes b = fixture::read_file(scratch / (tag + ".RC"));
    return std::atoi(std::string(b.begin(), b.end()).c_str());
}

void prepare(const std::string& dir, const fault_case& c)
{
    fixture::make_dir(dir);
    fixture::write_file(dir + "/" + S, set_of(c.before));
    if (c.dyn_length) fixture::write_file(dir + "/TBN.DYN", std::string(c.dyn_length, 'x'));
    for (const sets::driver& d : c.drivers) {
        fixture::write_file(dir + "/" + drv_name(d), drv_of(d));
        fixture::set_dos_mtime(dir + "/" + drv_name(d), d.entry.date, d.entry.time);  // every run alike
    }
}

std::vector<std::string> files_of(const fault_case& c)
{
    std::vector<std::string> f{S};
    if (c.dyn_length) f.push_back("TBN.DYN");
    for (const sets::driver& d : c.drivers)
        f.push_back(drv_name(d));
    std::sort(f.begin(), f.end());
    return f;
}

tally run_case(const fault_case& c)
{
    tally t;
    const bytes old = set_of(c.before);
    // The clean run: its host calls, its status and the set file it leaves.
    fixture::temp_dir root, scratch;
    fixture::write_file(scratch / "IN.TXT", c.input);
    prepare(root / "LOG", c);
    dosbox(root.path(), scratch,
           run_lines("LOG", "VORDANTF.EXE", c, {"VORDANT_CALL_LOG=D:\\CALLS.TXT"}, "LOG"));
    const int r0 = status_of(scratch, "LOG");
    const bytes final_file = fixture::read_file(root / "LOG/MAIN.SET");
    const std::vector<std::string> calls = fixture::read_lines(scratch / "CALLS.TXT");
    const long k = static_cast<long>(calls.size());
    if (r0 < 0 || k == 0) {
        t.fail(c.name + ": the clean run gave no status or no calls");
        return t;
    }

    // Every call failing, and a stop after every call, each followed by the same run once more.
    std::string bat;
    for (long n = 1; n <= k; ++n) {
        for (const char kind : kinds) {
            const std::string tag = kind + std::to_string(n);
            prepare(root / tag, c);
            const std::string setting = std::string(kind == 'F'   ? "VORDANT_FAIL_AT="
                                                    : kind == 'K' ? "VORDANT_KILL_AT="
                                                                  : "VORDANT_SIGNAL_AT=") +
                                        std::to_string(n);
            bat += run_lines(tag, "VORDANTF.EXE", c, {setting}, tag);
            bat += "COPY MAIN.SET D:\\" + tag + ".SET > NUL\r\n";
            // What stands beside the set file right after the run (copied only where it exists:
            // the redirection of an IF line would make its file in any case).
            bat += "COPY " + T + " D:\\" + tag + ".TMP > NUL\r\n";
            bat += "COPY MAIN._$S D:\\" + tag + ".BAK > NUL\r\n";
            // An extraction's directory as the run left it.
            if (!c.written.empty()) bat += "MD D:\\" + tag + "\r\nCOPY *.* D:\\" + tag + " > NUL\r\n";
            bat += run_lines(tag, "VORDANT.EXE", c, {}, tag + "R");
        }
    }
    dosbox(root.path(), scratch, bat);

    // The complete files a set file may be: the old one, and the one after each replacement
    // (its state when stopped right after the rename that gave it its name).
    std::set<bytes> known{old, final_file};
    for (long n = 3; n <= k; ++n) {
        const auto at = static_cast<std::size_t>(n - 1);
        if (calls[at] == "rename" && calls[at - 2] == "rename" &&
            fixture::exists(scratch / ("K" + std::to_string(n) + ".SET")))
            known.insert(fixture::read_file(scratch / ("K" + std::to_string(n) + ".SET")));
    }
    for (long n = 1; n <= k; ++n) {
        for (const char kind : kinds) {
            const std::string tag = kind + std::to_string(n);
            const std::string at = c.name +
                                   (kind == 'F'   ? " call "
                                    : kind == 'K' ? " stop after call "
                                                  : " Ctrl-C after call ") +
                                   std::to_string(n) + " (" + calls[static_cast<std::size_t>(n - 1)] + ")";
            ++t.injected;
            bool ok = true;
            const int r = status_of(scratch, tag);
            const bool present = fixture::exists(scratch / (tag + ".SET"));
            const bytes now = present ? fixture::read_file(scratch / (tag + ".SET")) : bytes{};
            if (kind == 'F') {
                const bool tolerated = r == r0 && now == final_file;
                const bool failed_cleanly = r == 1 && present && known.count(now);
                const bool probe_fell_back = c.check_status && r == *c.check_status && now == old;
                if (!tolerated && !failed_cleanly && !probe_fell_back) {
                    t.fail(at + ": status " + std::to_string(r) + (present ? "" : " and no set file"));
                    ok = false;
                }
            } else if (kind == 'K' && (r != STOPPED || (present && !known.count(now)))) {
                t.fail(at + ": status " + std::to_string(r) + ", set file " +
                       (present ? "unknown" : "missing"));
                ok = false;
            } else if (kind == 'I') {
                // Ctrl-C ends the run with status 1, the set file whole and nothing beside it.
                if (r != 1 || !present || !known.count(now)) {
                    t.fail(at + ": status " + std::to_string(r) + ", set file " +
                           (!present           ? "missing"
                            : known.count(now) ? "whole"
                                               : "unknown"));
                    ++t.lost;
                    ok = false;
                }
                if (fixture::exists(scratch / (tag + ".TMP")) || fixture::exists(scratch / (tag + ".BAK"))) {
                    t.fail(at + ": the run left its temporary file or the backup");
                    ok = false;
                }
            }
            // One more run makes it whole, and leaves nothing beside it.
            const bytes after = fixture::exists(root / (tag + "/MAIN.SET"))
                                    ? fixture::read_file(root / (tag + "/MAIN.SET"))
                                    : bytes{};
            if (!known.count(after)) {
                ++t.lost;
                t.fail(at + ": after one more run the set file is neither old nor new");
                ok = false;
            }
            if (status_of(scratch, tag + "R") < 0) {
                t.fail(at + ": the run after it gave no known status");
                ok = false;
            }
            if (!c.written.empty()) {
                // Right after the run only whole driver files (and, after a stop or a failed
                // removal, a temporary one); after one more run every driver but those that a
                // leftover temporary file holds up, which that run leaves with status 1.
                const bool leftovers = kind == 'K' || calls[static_cast<std::size_t>(n - 1)] == "remove";
                const auto whole = [](const std::string& dir) {
                    return [dir](const std::string& name, const sets::driver& d) {
                        return fixture::read_file(dir + "/" + name) == drv_of(d);
                    };
                };
                const std::string right_after =
                    extraction_fault(c, beside(fixture::list_dir(scratch / tag), {S}), leftovers,
                                     kind == 'F' && r == 0, whole(scratch / tag));
                const std::string after_one_more =
                    extraction_fault(c, beside(fixture::list_dir(root / tag), files_of(c)), leftovers, true,
                                     whole(root / tag));
                const int again = status_of(scratch, tag + "R");
                if (!right_after.empty() || !after_one_more.empty() || (again != 0 && again != 1)) {
                    t.fail(at + ": " +
                           (!right_after.empty()      ? "the run " + right_after
                            : !after_one_more.empty() ? "after one more run: " + after_one_more
                                                      : "status " + std::to_string(again) + " after it"));
                    ok = false;
                }
            } else if (fixture::list_dir(root / tag) != files_of(c)) {
                t.fail(at + ": files left beside the set file after one more run");
                ok = false;
            }
            if (ok) ++t.survived;
        }
    }
    return t;
}

}  // namespace

int main()
{
    const std::vector<fault_case> table = changing_runs();
    std::vector<std::future<tally>> runs;
    for (const fault_case& c : table)
        runs.push_back(std::async(std::launch::async, run_case, c));
    tally all;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const tally t = runs[i].get();
        std::printf("%-40s %ld injected, %ld survived\n", table[i].name.c_str(), t.injected, t.survived);
        for (const std::string& b : t.bad)
            std::printf("FAIL %s\n", b.c_str());
        all.injected += t.injected;
        all.survived += t.survived;
        all.lost += t.lost;
        all.failed += t.failed;
    }
    std::printf("faults: %ld injected, %ld survived, %ld lost\n", all.injected, all.survived, all.lost);
    return all.failed == 0 ? 0 : 1;
}
