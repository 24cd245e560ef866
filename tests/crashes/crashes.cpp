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
#include <future>
#include <map>
#include <string>
#include <vector>

#include "base/paths.h"
#include "fault_table.h"
#include "fixture.h"
#include "models.h"
#include "next_run.h"
#include "recorders.h"
#include "sets.h"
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

// One change, recorded on one host: what the checks of its crash states need.
struct change {
    const fault_case* c = nullptr;
    const recording* rec = nullptr;
    next_change next;              // the change as it runs again after the crash
    bool recovers = false;         // the next run first makes the set file whole from a backup
    std::vector<bytes> set_files;  // the set files that the run leaves in turn, the old one first
    bool had_set = true;           // a set file stood before the run
    std::map<std::uint64_t, verdict> seen;
    std::map<std::uint64_t, directory> waiting;  // states met by no run yet
    std::vector<outcome> references;             // the change on each of set_files, and last on none
    // The directory before the run with the set file `known` (-1: none), untouched by any crash.
    directory clean(int known) const
    {
        directory d = rec->before;
        d.erase(sets::S);
        if (known >= 0) d[sets::S] = set_files[static_cast<std::size_t>(known)];
        return d;
    }
};

std::vector<std::string> args_of(const fault_case& c)
{
    std::vector<std::string> a = c.leading;
    a.push_back(sets::S);
    a.insert(a.end(), c.args.begin(), c.args.end());
    return a;
}

// What the next run met in a state, judged.
verdict judge_met(const change& ch, const met& m)
{
    const fault_case& c = *ch.c;
    const std::string& S = sets::S;
    verdict v;
    const directory& d = m.recovered;
    v.absent = !d.count(S);
    if (!v.absent)
        for (std::size_t i = 0; i < ch.set_files.size(); ++i)
            if (d.at(S) == ch.set_files[i]) v.known = static_cast<int>(i);
    // Nothing else harmed: every other file as it was; beside them only the temporary file and,
    // from an extraction, whole drivers and their temporary files.
    for (const auto& [name, content] : ch.rec->before) {
        if (name != S && (!d.count(name) || d.at(name) != content)) {
            v.wrong = "harmed " + name;
            return v;
        }
    }
    for (const auto& [name, content] : d) {
        if (name == S || ch.rec->before.count(name) || same_name(name, vordant::temp_path("", ""))) continue;
        bool extracted = false;
        for (const driver& w : c.written) {
            if (same_name(name, drv_name(w))) {
                extracted = true;
                if (content != sets::drv_of(w)) {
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
        v.drivers_whole = v.drivers_whole && d.count(drv_name(w));
    // The next change works: an extraction writes every driver that no leftover holds up; any
    // other change ends as it does on that set file in a directory that no crash has touched.
    const outcome& now = m.next;
    if (!c.written.empty()) {
        std::vector<std::string> after, before;
        for (const auto& kv : now.files)
            after.push_back(kv.first);
        for (const auto& kv : ch.rec->before)
            before.push_back(kv.first);
        const std::string wrong = extraction_fault(
            c, beside(after, before), true, true,
            [&](const std::string& n, const driver& w) { return now.files.at(n) == sets::drv_of(w); });
        if (now.status != 0 && now.status != 1)
            v.wrong = "the next run ends with status " + std::to_string(now.status);
        else if (!wrong.empty())
            v.wrong = "after the next run: " + wrong;
        return v;
    }
    if (v.absent ? ch.had_set : v.known < 0) return v;
    const outcome& ref = ch.references[v.absent ? ch.set_files.size() : static_cast<std::size_t>(v.known)];
    if (now.status < 0 || ref.status < 0)
        v.wrong = "the next run gave no status";
    else if (now.status != ref.status || now.out != ref.out)
        v.wrong = "the next run ends with status " + std::to_string(now.status) + ", not " +
                  std::to_string(ref.status) + " as without the crash";
    else if (now.files != ref.files)
        v.wrong = "the next run leaves other files than it does without the crash";
    return v;
}

// The next run on every state waiting: natively, each in turn; in DOSBox, a DOSBox a change, all
// at once.
void meet_waiting(std::vector<change>& chs, const std::string& dos_dir)
{
    std::vector<std::future<void>> runs;
    for (change& ch : chs) {
        if (ch.waiting.empty()) continue;
        auto one = [&ch, &dos_dir] {
            std::vector<directory> cleans;
            for (std::size_t k = 0; k <= ch.set_files.size(); ++k)
                cleans.push_back(ch.clean(k < ch.set_files.size() ? static_cast<int>(k) : -1));
            std::vector<std::uint64_t> keys;
            std::vector<directory> states;
            for (auto& [key, dir] : ch.waiting) {
                keys.push_back(key);
                states.push_back(std::move(dir));
            }
            std::vector<met> found;
            if (dos_dir.empty()) {
                if (ch.references.empty())
                    for (const directory& d : cleans)
                        ch.references.push_back(run_natively(ch.next, d));
                for (const directory& st : states)
                    found.push_back(meet_natively(ch.next, st, ch.recovers));
            } else {
                std::vector<outcome> refs;
                meet_in_dosbox(dos_dir, ch.next, states, found,
                               ch.references.empty() ? cleans : std::vector<directory>{}, refs);
                if (ch.references.empty()) ch.references = refs;
            }
            for (std::size_t i = 0; i < keys.size(); ++i)
                ch.seen[keys[i]] = judge_met(ch, found[i]);
            ch.waiting.clear();
        };
        if (dos_dir.empty())
            one();
        else
            runs.push_back(std::async(std::launch::async, one));
    }
    for (auto& r : runs)
        r.get();
}

struct tally {
    std::size_t states = 0, held = 0, lost = 0;
    std::vector<std::string> shown;
};

// A fault planted in a recorded run: its trace as a build with the fault would have made it.
struct planted {
    const char* name;
    std::string hosts;          // the hosts whose sequence holds the step
    std::vector<model> losing;  // the models under which it must lose states (under the host's
                                // others it is replayed and counted)
    std::function<std::vector<record>(const std::vector<record>&)> plant;
};

struct state_seen {
    std::size_t point;
    std::uint64_t key;
    std::string broken;  // a directory that no run meets: lost as it stands
};

// One sweep: the traces of the changes (as recorded, or with a fault planted) under one model,
// the crash states it gave each change, and their judgement.
struct pass {
    model m;
    const planted* plant;  // or none
    std::vector<std::vector<record>> traces;
    std::vector<std::vector<state_seen>> states;
    tally t;
};

// Every crash state of each change under the pass's model; those that no run has met yet wait.
void sweep_pass(std::vector<change>& chs, pass& ps, std::size_t limit)
{
    ps.states.assign(chs.size(), {});
    for (std::size_t i = 0; i < chs.size(); ++i) {
        change& ch = chs[i];
        ps.t.states += sweep(ps.m, ch.rec->before, ps.traces[i], limit, [&](const crash_state& s) {
            const std::uint64_t key = key_of(s.files);
            if (s.broken.empty() && !ch.seen.count(key)) ch.waiting.emplace(key, s.files);
            ps.states[i].push_back({s.point, key, s.broken});
        });
    }
}

// The states of a pass, each met by the next run, judged; a lost one is told (the first few).
void judge(const std::vector<change>& chs, pass& ps, bool quiet)
{
    tally& t = ps.t;
    for (std::size_t i = 0; i < chs.size(); ++i) {
        const change& ch = chs[i];
        const std::vector<record>& trace = ps.traces[i];
        const bool changed = ch.set_files.size() > 1;
        const bool succeeded = ch.rec->status != 1;
        for (const state_seen& s : ps.states[i]) {
            const verdict v = s.broken.empty() ? ch.seen.at(s.key) : verdict{s.broken};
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
                continue;
            }
            ++t.lost;
            if (!quiet && t.shown.size() < 12) {
                const std::string at =
                    s.point == 0 ? "before the first operation" : "after " + describe(trace[s.point - 1]);
                t.shown.push_back(ch.c->name + ", " + at + ": " + wrong);
            }
        }
    }
}

std::vector<record> without(const std::vector<record>& t, op what)
{
    std::vector<record> out;
    std::copy_if(t.begin(), t.end(), std::back_inserter(out),
                 [what](const record& r) { return r.what != what; });
    return out;
}

// Each driver named right after its last write, before the flush that makes its data durable: as
// a build would run that named each driver as soon as it was written. A driver's name is a link
// of its handle (POSIX), a link of its own name with that name's removal (Windows), or a rename
// (MS-DOS); its file is found by the handle it was made with.
std::vector<record> named_before_durable(const std::vector<record>& t)
{
    const auto a_driver = [](const std::string& n) {
        return n.size() > 4 && same_name(n.substr(n.size() - 4), ".DRV");
    };
    std::vector<record> out = t;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const record r = out[i];
        const bool by_handle = r.what == op::link && r.h != no_handle;
        if (!(by_handle ? a_driver(r.a) : (r.what == op::link || r.what == op::rename) && a_driver(r.b)))
            continue;
        std::size_t made = i;
        while (made > 0 && !(by_handle ? out[made].what == op::unnamed && out[made].h == r.h
                                       : out[made].what == op::create && out[made].a == r.a))
            --made;
        if (made == 0) continue;
        const std::uint32_t h = out[made].h;
        std::size_t last = made;
        for (std::size_t k = made + 1; k < i && !(out[k].what == op::close && out[k].h == h); ++k)
            if (out[k].what == op::write && out[k].h == h) last = k;
        const std::size_t n =
            !by_handle && i + 1 < out.size() && out[i + 1].what == op::unlink && out[i + 1].a == r.a ? 2 : 1;
        const std::vector<record> moved(out.begin() + static_cast<std::ptrdiff_t>(i),
                                        out.begin() + static_cast<std::ptrdiff_t>(i + n));
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i),
                  out.begin() + static_cast<std::ptrdiff_t>(i + n));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(last + 1), moved.begin(), moved.end());
        i += n - 1;
    }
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
    // --dos-natively: the MS-DOS states met by the native program after the DOS recovery (built
    // natively), not by the DOS program in DOSBox;
    // --hosts=posix,windows,dos; the Windows and MS-DOS test builds by --windows=PROGRAM (run by
    // --wine=WINE64) and --dos=DIRECTORY.
    std::size_t limit = 1024;
    bool show = false;
    bool dos_natively = false;
    std::string hosts = "posix";
    recorder_settings where;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sample") limit = 24;
        if (a == "--show") show = true;
        if (a == "--dos-natively") dos_natively = true;
        if (a.rfind("--hosts=", 0) == 0) hosts = a.substr(8);
        if (a.rfind("--windows=", 0) == 0) where.windows_program = a.substr(10);
        if (a.rfind("--wine=", 0) == 0) where.wine = a.substr(7);
        if (a.rfind("--dos=", 0) == 0) where.dos_dir = a.substr(6);
    }
    const std::vector<crash_case> table = changes();
    std::vector<host_sequence> sequences = host_sequences(where, hosts);
    const std::vector<planted> plants = {
        {"no sync before the rename",
         "POSIX Windows MS-DOS",
         {model::ext4_ordered, model::posix_weak, model::ntfs, model::cache},
         [](const std::vector<record>& t) { return without(without(t, op::sync), op::sync_all); }},
        {"each driver named before its data are durable",
         "POSIX Windows MS-DOS",
         {model::ext4_ordered, model::posix_weak, model::ntfs, model::fat, model::cache},
         named_before_durable},
        {"the directory not synced",
         "POSIX",
         {model::ext4_ordered, model::posix_weak},
         [](const std::vector<record>& t) { return without(t, op::dir_sync); }},
        {"no disk reset after the renames",
         "MS-DOS",
         {model::fat, model::cache},
         [](const std::vector<record>& t) { return without(t, op::reset); }},
        {"the backup removed before the second rename",
         "MS-DOS",
         {model::fat, model::cache},
         backup_removed_early},
    };
    bool ok = true;
    std::size_t states = 0, held = 0, lost = 0;
    for (const host_sequence& hs : sequences) {
        const std::vector<recording> recs = hs.record(table);
        std::vector<change> chs(table.size());
        std::vector<std::vector<record>> traces;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const recording& r = recs[i];
            change& ch = chs[i];
            ch.c = &table[i].c;
            ch.rec = &r;
            ch.next = {args_of(table[i].c), table[i].c.input, table[i].c.drivers};
            ch.recovers = hs.recovers;
            ch.had_set = r.before.count(sets::S) > 0;
            if (ch.had_set) ch.set_files.push_back(r.before.at(sets::S));
            std::vector<bytes> put;
            const directory replayed = replay_all(r.before, r.trace, sets::S, put);
            ch.set_files.insert(ch.set_files.end(), put.begin(), put.end());
            traces.push_back(r.trace);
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
        const std::string dos_dir = hs.recovers && !dos_natively ? where.dos_dir : "";
        // Each model on the recorded traces, and on them with each fault planted that this
        // host's sequence can hold. Natively each pass is met in turn; in DOSBox, all at once (a
        // DOSBox a change), since a DOSBox's start costs more than a state's runs.
        std::vector<pass> passes;
        for (const model m : hs.models) {
            passes.push_back({m, nullptr, traces, {}, {}});
            for (const planted& p : plants) {
                if (p.hosts.find(hs.name) == std::string::npos) continue;
                std::vector<std::vector<record>> bad;
                for (const std::vector<record>& tr : traces)
                    bad.push_back(p.plant(tr));
                passes.push_back({m, &p, std::move(bad), {}, {}});
            }
        }
        for (pass& ps : passes) {
            sweep_pass(chs, ps, ps.plant ? std::min<std::size_t>(limit, 64) : limit);
            if (dos_dir.empty()) meet_waiting(chs, dos_dir);
        }
        meet_waiting(chs, dos_dir);
        for (pass& ps : passes) {
            judge(chs, ps, ps.plant != nullptr);
            const tally& t = ps.t;
            if (!ps.plant) {
                std::printf("crashes: %zu states, %zu held, %zu lost (%s, %s)\n", t.states, t.held, t.lost,
                            hs.name.c_str(), model_name(ps.m));
                for (const std::string& s : t.shown)
                    std::printf("  lost: %s\n", s.c_str());
                states += t.states;
                held += t.held;
                lost += t.lost;
                ok = ok && t.lost == 0;
                continue;
            }
            // A planted fault must lose states under each model that it names.
            const planted& p = *ps.plant;
            const bool must = std::find(p.losing.begin(), p.losing.end(), ps.m) != p.losing.end();
            std::printf("  planted, %s: %zu states, %zu lost%s\n", p.name, t.states, t.lost,
                        must ? "" : " (none required)");
            if (must && t.lost == 0) {
                std::printf("FAIL the checker finds no lost state with %s planted\n", p.name);
                ok = false;
            }
        }
        std::size_t distinct = 0;
        for (const change& ch : chs)
            distinct += ch.seen.size();
        std::printf("  %zu different directories among them, each met by the next run %s\n", distinct,
                    dos_dir.empty() ? "natively" : "in DOSBox");
    }
    std::printf("crashes: %zu states, %zu held, %zu lost\n", states, held, lost);
    return ok ? 0 : 1;
}
