// make faults: a signal at every system call of a change, delivered by strace as the call is
// entered (its fault injector), so that it lands between any two system calls of the program,
// the ones inside one host call included. Whatever ends the run, the set file is old or new and
// nothing but whole driver files is left beside it.
#include <signal.h>

#include <map>

#include "harness.h"

namespace faults {

namespace {

// The system calls of a run of the program under strace, in order, by name.
std::vector<std::string> system_calls(const prepared& p, const fault_case& c, const std::string& strace,
                                      result& r)
{
    fixture::temp_dir logdir;
    std::vector<std::string> args{"-qq", "-o", logdir / "calls", "--", fixture::program()};
    args.insert(args.end(), p.args.begin(), p.args.end());
    r = fixture::run_program(strace, args, fixture::in(p.dir.path(), c.input));
    std::vector<std::string> names;
    for (const std::string& line : fixture::read_lines(logdir / "calls")) {
        const std::size_t open = line.find('(');
        if (open == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) continue;
        names.push_back(line.substr(0, open));
    }
    return names;
}

}  // namespace

void sweep_system_calls(const std::vector<fault_case>& table, const std::string& strace,
                        const known_lines& lines, tally& signalled, tally& failed)
{
    // Each system call is entered with one of these signals pending, or fails with EIO (0).
    constexpr int fails = 0;
    const int injections[] = {fails, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};
    for (const fault_case& c : table) {
        const bool verbose = std::find(c.args.begin(), c.args.end(), "/V") != c.args.end();
        prepared clean;
        prepare(clean, c);
        const bytes old = state_of(clean.dir / S);
        result r0;
        const std::vector<std::string> calls = system_calls(clean, c, strace, r0);
        const bytes final_file = state_of(clean.dir / S);
        // The handlers are in place once the last rt_sigaction of the start has returned.
        std::size_t handled_from = 0;
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == "rt_sigaction") handled_from = i + 1;
        std::map<std::string, int> seen;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const std::string& name = calls[i];
            const int k = ++seen[name];
            for (const int sig : injections) {
                // brk has no error to return: it fails by leaving the break where it was, which
                // the injector cannot give, and an error number it takes for a new break.
                if (sig == fails && name == "brk") continue;
                tally& t = sig == fails ? failed : signalled;
                const std::string how = sig == fails ? ":error=EIO" : ":signal=" + std::to_string(sig);
                const std::string at =
                    c.name + (sig == fails ? ": EIO from " : ": signal " + std::to_string(sig) + " at ") +
                    name + " #" + std::to_string(k);
                prepared p;
                prepare(p, c);
                std::vector<std::string> args{"-qq",
                                              "-o",
                                              "/dev/null",
                                              "-e",
                                              "trace=" + name,
                                              "-e",
                                              "inject=" + name + how + ":when=" + std::to_string(k),
                                              "--",
                                              fixture::program()};
                args.insert(args.end(), p.args.begin(), p.args.end());
                const result r = fixture::run_program(strace, args, fixture::in(p.dir.path(), c.input));
                ++t.injected;
                const bytes now = state_of(p.dir / S);
                bool ok = true;
                if (now != old && now != final_file) {
                    ++t.lost;
                    t.bad(at + ": the set file is neither old nor new");
                    ok = false;
                }
                // Status 1, or the run's own once it has replaced the set file, or the end that the
                // signal itself gives: before the handlers are in place, and for every signal but
                // SIGINT, SIGTERM and SIGHUP.
                // A system call of the C library's start that fails (its memory, its thread's
                // set-up) stops the process before the program has begun: any status then.
                const bool started = i >= handled_from;
                const bool ends_with_1 =
                    started && (sig == fails || sig == SIGINT || sig == SIGTERM || sig == SIGHUP);
                if (r.status != 1 && r.status != r0.status && (ends_with_1 || (r.status != -1 && started))) {
                    t.bad(at + ": status " + std::to_string(r.status));
                    ok = false;
                }
                // A failed system call may be a clean-up's (an unlink): what it leaves, the next run
                // must cope with.
                const bool leftovers = sig == fails;
                const auto whole = [&](const std::string& file, const driver& d) {
                    return fixture::read_file(p.dir / file) == drv_of(d);
                };
                std::string wrong;
                if (!c.written.empty()) {
                    wrong = ::extraction_fault(c, beside(tree(p.dir.path()), files_of(c)), leftovers, false,
                                               whole);
                } else if (tree(p.dir.path()) != files_of(c)) {
                    if (!leftovers) {
                        wrong = "left files behind";
                    } else {
                        fixture::run(p.args, fixture::in(p.dir.path(), c.input));
                        if (tree(p.dir.path()) != files_of(c))
                            wrong = "left what the next run does not cope with";
                    }
                }
                if (!wrong.empty()) {
                    t.bad(at + ": " + wrong);
                    ok = false;
                }
                if (verbose) {
                    if (const auto line = lines.stray(r.out)) {
                        t.bad(at + ": printed \"" + *line + "\"");
                        ok = false;
                    }
                }
                if (ok) ++t.survived;
            }
        }
    }
}

}  // namespace faults
