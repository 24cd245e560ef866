// make crashes: every change of the table of changing runs recorded through the fault seam on
// each host, every crash state that the host's file-system models allow at every point of it
// replayed, and each state met as a user meets it after the power comes back: the next run (on
// MS-DOS after its recovery from the backup) finds the set file old or complete new, the next
// change works, nothing else in the directory is harmed, an extracted driver is complete or
// absent, and a change that the run finished survives. Planted faults must lose states.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fault_table.h"
#include "fixture.h"
#include "host/backup.h"
#include "models.h"
#include "recorders.h"
#include "sets.h"
#include "text/paths.h"
#include "trace.h"

namespace {

using namespace crashes;
using sets::driver;

// What a user meets in one crash state (the part that runs the program, kept per state).
struct verdict {
    std::string wrong;          // what is harmed, or empty
    bool absent = false;        // no set file
    int known = -1;             // which of the run's set files it is (-1: none of them)
    bool drivers_whole = true;  // every driver the run extracts stands, complete
};

std::uint64_t key_of(const directory& d)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const std::uint8_t*>(p)[i]) * 1099511628211ull;
    };
    for (const auto& [name, content] : d) {
        mix(name.data(), name.size() + 1);
        const std::uint64_t n = content.size();
        mix(&n, sizeof n);
        mix(content.data(), content.size());
    }
    return h;
}

bool same_name(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// What a run did: its status, what it printed, the files it left.
struct outcome {
    int status = -1;
    std::string out;
    directory files;
};

outcome outcome_of(const fixture::result& r, const std::string& dir)
{
    return {r.status, r.out, read_directory(dir)};
}

std::vector<std::string> args_of(const fault_case& c);

// One change, recorded on one host: what the checks of its crash states need.
struct change {
    const fault_case* c = nullptr;
    const recording* rec = nullptr;
    bool recovers = false;         // the host's next run first makes the set file whole from its backup
    std::vector<bytes> set_files;  // the set files that the run leaves in turn, the old one first
    bool had_set = true;           // a set file stood before the run
    std::map<std::uint64_t, verdict> seen;
    std::map<int, outcome> references;
    // The change once more, on the run's set file `known` (-1: none) and the other files as they
    // were before the run, in a directory of its own.
    const outcome& reference(int known)
    {
        auto found = references.find(known);
        if (found != references.end()) return found->second;
        fixture::temp_dir d;
        for (const auto& [name, content] : rec->before)
            if (name != sets::S) fixture::write_file(d / name, content);
        for (const sets::driver& w : c->drivers)
            fixture::set_dos_mtime(d / drv_name(w), w.entry.date, w.entry.time);
        if (known >= 0) fixture::write_file(d / sets::S, set_files[static_cast<std::size_t>(known)]);
        const fixture::result r = fixture::run(args_of(*c), fixture::in(d.path(), c->input));
        return references.emplace(known, outcome_of(r, d.path())).first->second;
    }
};

std::vector<std::string> args_of(const fault_case& c)
{
    std::vector<std::string> a = c.leading;
    a.push_back(sets::S);
    a.insert(a.end(), c.args.begin(), c.args.end());
    return a;
}

// The state written into a directory, made whole as the host's next run makes it, looked at, and
// changed once more.
verdict meet(change& ch, const directory& state)
{
    const fault_case& c = *ch.c;
    const std::string& S = sets::S;
    verdict v;
    fixture::temp_dir d;
    for (const auto& [name, content] : state)
        fixture::write_file(d / name, content);
    for (const driver& w : c.drivers)  // --add dates a driver as its file is dated
        if (state.count(drv_name(w))) fixture::set_dos_mtime(d / drv_name(w), w.entry.date, w.entry.time);
    if (ch.recovers) {
        // The DOS program's own recovery, over the native calls: the backup found, the set file
        // put back from it or the backup removed, the temporary file removed with it.
        std::string temp = vordant::temp_path("");
        for (const auto& kv : state)
            if (same_name(kv.first, temp)) temp = kv.first;
        host::backup::recover(d / S, d / temp);
    }
    const std::vector<std::string> names = fixture::list_dir(d.path());
    v.absent = !fixture::exists(d / S);
    if (!v.absent) {
        const bytes now = fixture::read_file(d / S);
        for (std::size_t i = 0; i < ch.set_files.size(); ++i)
            if (now == ch.set_files[i]) v.known = static_cast<int>(i);
    }
    // Nothing else harmed: every other file as it was; beside them only the temporary file and,
    // from an extraction, whole drivers and their temporary files.
    for (const auto& [name, content] : ch.rec->before) {
        if (name == S) continue;
        if (!fixture::exists(d / name) || fixture::read_file(d / name) != content) {
            v.wrong = "harmed " + name;
            return v;
        }
    }
    for (const std::string& name : names) {
        if (name == S || ch.rec->before.count(name) || same_name(name, vordant::temp_path(""))) continue;
        bool extracted = false;
        for (const driver& w : c.written) {
            if (same_name(name, drv_name(w))) {
                extracted = true;
                if (fixture::read_file(d / name) != sets::drv_of(w)) {
                    v.wrong = "a partial or wrong " + name;
                    return v;
                }
            }
            extracted = extracted || same_name(name, drv_temp_name(w));
        }
        if (!extracted) {
            v.wrong = "left " + name;
            return v;
        }
    }
    for (const driver& w : c.written)
        v.drivers_whole = v.drivers_whole && fixture::exists(d / drv_name(w));
    // The next change works, and leaves nothing behind.
    const fixture::result r = fixture::run(args_of(c), fixture::in(d.path(), c.input));
    const std::vector<std::string> after = fixture::list_dir(d.path());
    if (!c.written.empty()) {
        const std::vector<std::string> extra = beside(after, [&] {
            std::vector<std::string> f;
            for (const auto& kv : ch.rec->before)
                f.push_back(kv.first);
            return f;
        }());
        const std::string wrong =
            extraction_fault(c, extra, true, true, [&](const std::string& n, const driver& w) {
                return fixture::read_file(d / n) == sets::drv_of(w);
            });
        if (r.status != 0 && r.status != 1)
            v.wrong = "the next run ends with status " + std::to_string(r.status);
        else if (!wrong.empty())
            v.wrong = "after the next run: " + wrong;
        return v;
    }
    // Elsewhere as the same change goes in a directory that no crash has touched.
    if (v.absent ? ch.had_set : v.known < 0) return v;
    const outcome& ref = ch.reference(v.absent ? -1 : v.known);
    const outcome now = outcome_of(r, d.path());
    if (now.status != ref.status || now.out != ref.out)
        v.wrong = "the next run ends with status " + std::to_string(now.status) + ", not " +
                  std::to_string(ref.status) + " as without the crash";
    else if (now.files != ref.files)
        v.wrong = "the next run leaves other files than it does without the crash";
    return v;
}

struct tally {
    std::size_t states = 0, held = 0, lost = 0;
    std::vector<std::string> shown;
};

// Each crash state of the change under the model, judged; a lost one is told (the first few).
void judge(change& ch, model m, const std::vector<record>& trace, std::size_t limit, tally& t, bool quiet)
{
    const bool changed = ch.set_files.size() > 1;
    const bool succeeded = ch.rec->status != 1;
    t.states += sweep(m, ch.rec->before, trace, limit, [&](const crash_state& s) {
        const std::uint64_t key = key_of(s.files);
        auto found = ch.seen.find(key);
        if (found == ch.seen.end()) found = ch.seen.emplace(key, meet(ch, s.files)).first;
        const verdict& v = found->second;
        std::string wrong = v.wrong;
        const bool ended = s.point == trace.size();
        if (wrong.empty() && v.absent && ch.had_set) wrong = "no set file";
        if (wrong.empty() && !v.absent && v.known < 0) wrong = "a set file neither old nor new";
        if (wrong.empty() && ended && succeeded && changed &&
            (v.absent || v.known != static_cast<int>(ch.set_files.size()) - 1))
            wrong = "the finished change is not on the disk";
        if (wrong.empty() && ended && ch.rec->status == 0 && !v.drivers_whole)
            wrong = "an extracted driver finished is not on the disk";
        if (wrong.empty()) {
            ++t.held;
            return;
        }
        ++t.lost;
        if (!quiet && t.shown.size() < 600) {
            const std::string at =
                s.point == 0 ? "before the first operation" : "after " + describe(trace[s.point - 1]);
            t.shown.push_back(ch.c->name + ", " + at + ": " + wrong);
        }
    });
}

// A fault planted in a recorded run: its trace as a build with the fault would have made it.
struct planted {
    const char* name;
    std::string hosts;  // the hosts whose sequence holds the step
    std::function<std::vector<record>(const std::vector<record>&)> plant;
};

std::vector<record> without(const std::vector<record>& t, op what)
{
    std::vector<record> out;
    std::copy_if(t.begin(), t.end(), std::back_inserter(out),
                 [what](const record& r) { return r.what != what; });
    return out;
}

// The backup removed (with the disk reset after it) before the second rename.
std::vector<record> backup_removed_early(const std::vector<record>& t)
{
    std::vector<record> out = t;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i].what != op::unlink || out[i].a != vordant::backup_path(sets::S)) continue;
        std::size_t second = i;
        while (second > 0 && !(out[second].what == op::rename && out[second].b == sets::S))
            --second;
        if (second == 0) break;
        const bool with_reset = out[i + 1].what == op::reset;
        std::vector<record> moved(out.begin() + static_cast<std::ptrdiff_t>(i),
                                  out.begin() + static_cast<std::ptrdiff_t>(i + (with_reset ? 2 : 1)));
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i),
                  out.begin() + static_cast<std::ptrdiff_t>(i + moved.size()));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(second), moved.begin(), moved.end());
        break;
    }
    return out;
}

// The changes of the table, and a set file made anew by --add.
std::vector<crash_case> changes()
{
    std::vector<crash_case> all;
    for (fault_case& c : changing_runs())
        all.push_back({std::move(c), false});
    fault_case made;
    made.name = "--add making a new set file";
    made.leading = {"--add"};
    made.args = {"B.DRV", "C.DRV"};
    made.drivers = {sets::B(), sets::C()};
    all.push_back({made, true});
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    // --sample: a bounded sample of each point's states; --show: the operations of each change;
    // --hosts=posix,windows,dos; the Windows and MS-DOS test builds by --windows=PROGRAM (run by
    // --wine=WINE64) and --dos=DIRECTORY.
    std::size_t limit = 1024;
    bool show = false;
    std::string hosts = "posix";
    recorder_settings where;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sample") limit = 24;
        if (a == "--show") show = true;
        if (a.rfind("--hosts=", 0) == 0) hosts = a.substr(8);
        if (a.rfind("--windows=", 0) == 0) where.windows_program = a.substr(10);
        if (a.rfind("--wine=", 0) == 0) where.wine = a.substr(7);
        if (a.rfind("--dos=", 0) == 0) where.dos_dir = a.substr(6);
    }
    const std::vector<crash_case> table = changes();
    std::vector<host_sequence> sequences = host_sequences(where, hosts);
    const std::vector<planted> plants = {
        {"no sync before the rename", "POSIX Windows",
         [](const std::vector<record>& t) { return without(t, op::sync); }},
        {"the directory not synced", "POSIX",
         [](const std::vector<record>& t) { return without(t, op::dir_sync); }},
        {"the backup removed before the second rename", "MS-DOS", backup_removed_early},
    };
    bool ok = true;
    std::size_t states = 0, held = 0, lost = 0;
    for (const host_sequence& hs : sequences) {
        const std::vector<recording> recs = hs.record(table);
        std::vector<change> chs(table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            const recording& r = recs[i];
            change& ch = chs[i];
            ch.c = &table[i].c;
            ch.rec = &r;
            ch.recovers = hs.recovers;
            ch.had_set = r.before.count(sets::S) > 0;
            if (ch.had_set) ch.set_files.push_back(r.before.at(sets::S));
            std::vector<bytes> put;
            const directory replayed = replay_all(r.before, r.trace, sets::S, put);
            ch.set_files.insert(ch.set_files.end(), put.begin(), put.end());
            if (show) {
                std::printf("%s, %s: status %d\n", hs.name.c_str(), table[i].c.name.c_str(), r.status);
                for (const record& x : r.trace)
                    std::printf("  %s\n", describe(x).c_str());
            }
            if (!r.recorded || replayed != r.after) {
                std::printf("FAIL %s, %s: the trace does not give what the run left (%s)\n", hs.name.c_str(),
                            table[i].c.name.c_str(), r.recorded ? "replayed otherwise" : "no trace");
                ok = false;
            }
        }
        for (const model m : hs.models) {
            tally t;
            for (change& ch : chs)
                judge(ch, m, ch.rec->trace, limit, t, false);
            std::printf("crashes: %zu states, %zu held, %zu lost (%s, %s)\n", t.states, t.held, t.lost,
                        hs.name.c_str(), model_name(m));
            for (const std::string& s : t.shown)
                std::printf("  lost: %s\n", s.c_str());
            states += t.states;
            held += t.held;
            lost += t.lost;
            ok = ok && t.lost == 0;
            // Each planted fault that this host's sequence can hold must lose states.
            for (const planted& p : plants) {
                if (p.hosts.find(hs.name) == std::string::npos) continue;
                tally pt;
                bool applies = false;
                for (change& ch : chs) {
                    const std::vector<record> bad = p.plant(ch.rec->trace);
                    if (bad.size() == ch.rec->trace.size() &&
                        std::equal(bad.begin(), bad.end(), ch.rec->trace.begin(),
                                   [](const record& a, const record& b) {
                                       return a.what == b.what && a.a == b.a && a.b == b.b;
                                   }))
                        continue;
                    applies = true;
                    change planted_ch = ch;
                    planted_ch.seen.clear();
                    judge(planted_ch, m, bad, std::min<std::size_t>(limit, 64), pt, true);
                }
                if (!applies) continue;
                std::printf("  planted, %s: %zu states, %zu lost\n", p.name, pt.states, pt.lost);
                if (pt.lost == 0) {
                    std::printf("FAIL the checker finds no lost state with %s planted\n", p.name);
                    ok = false;
                }
            }
        }
    }
    std::printf("crashes: %zu states, %zu held, %zu lost\n", states, held, lost);
    return ok ? 0 : 1;
}
