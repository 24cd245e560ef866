// make faults: two runs on the largest set file while the directory's mode or the lock file's
// changes under the first, trial after trial. Every run that reports success has its change in
// the final file, and the final file is the whole output of one serial order of the two.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "harness.h"

namespace faults {

namespace {

// True once a run holds the lock file's lock, or `pid` has ended.
bool lock_held_or_ended(const std::string& lock, int pid)
{
    for (int tries = 0; tries < 20000; ++tries) {
        const int fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW);
        if (fd >= 0) {
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            const bool held = ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
            ::close(fd);
            if (held) return true;
        }
        if (::kill(pid, 0) != 0) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

struct race {
    const char* name;
    unsigned dir_mode;
    bool others_lock_file;  // another user made the lock file beforehand (0666)
    void (*meanwhile)(const std::string& dir);
};

}  // namespace

void run_races(const std::string& mkset, int trials, tally& t)
{
    fixture::temp_dir work;
    const std::string master = work / "master.SET";
    if (fixture::run_program(mkset, {"largest", master}).status != 0) {
        t.bad("races: mkset made no set file");
        return;
    }
    // The finals that a serial order gives: each trial's set file is a second name of the master,
    // which no run changes (a replacement gives the name a new file).
    const std::vector<std::string> first{"--delete", S, "DRV00100"}, second{"--delete", S, "DRV00200"};
    auto serial = [&](const std::vector<std::vector<std::string>>& runs) {
        fixture::temp_dir d;
        ::link(master.c_str(), (d / S).c_str());
        for (const auto& r : runs)
            fixture::run(r, fixture::in(d.path()));
        return fixture::read_file(d / S);
    };
    const bytes original = fixture::read_file(master), both = serial({first, second}),
                only_first = serial({first}), only_second = serial({second});
    const race races[] = {
        {"the owner's chmod 0777 to 0755", 0777, false,
         [](const std::string& dir) { ::chmod(dir.c_str(), 0755); }},
        {"another user's chmod of the lock file 0666 to 0777", 01777, true,
         [](const std::string& dir) { ::chmod((dir + "/" + L).c_str(), 0777); }},
    };
    constexpr int other_user = 4321;
    for (const race& r : races) {
        if (r.others_lock_file && ::geteuid() != 0) {
            std::printf("races: %s: skipped, it needs another user (root)\n", r.name);
            continue;
        }
        int overlapped = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const std::string at = std::string("race, ") + r.name + ", trial " + std::to_string(trial);
            fixture::temp_dir d;
            ::link(master.c_str(), (d / S).c_str());
            ::chmod(d.path().c_str(), r.dir_mode);
            if (r.others_lock_file) {
                fixture::write_file(d / L, std::string());
                ::chmod((d / L).c_str(), 0666);
                fixture::set_owner(d / L, other_user, other_user);
            }
            const int a = fixture::start(first, fixture::in(d.path()));
            if (lock_held_or_ended(d / L, a)) ++overlapped;
            r.meanwhile(d.path());
            const int b = fixture::start(second, fixture::in(d.path()));
            const int sa = fixture::finish(a), sb = fixture::finish(b);
            ++t.injected;
            const bytes now = fixture::read_file(d / S);
            const bytes& expected = sa == 0 && sb == 0 ? both
                                    : sa == 0          ? only_first
                                    : sb == 0          ? only_second
                                                       : original;
            bool ok = true;
            if (now != expected) {
                ++t.lost;
                t.bad(at + ": statuses " + std::to_string(sa) + " and " + std::to_string(sb) +
                      (now == both || now == only_first || now == only_second || now == original
                           ? ", and a change reported as made is not in the set file"
                           : ", and the set file is no run's whole output"));
                ok = false;
            }
            if (sa != 0 || sb != 0) {
                t.bad(at + ": statuses " + std::to_string(sa) + " and " + std::to_string(sb));
                ok = false;
            }
            std::set<std::string> left;
            for (const std::string& n : fixture::list_dir(d.path()))
                if (n != S && !(r.others_lock_file && n == L)) left.insert(n);
            if (!left.empty()) {
                t.bad(at + ": left " + *left.begin());
                ok = false;
            }
            if (ok) ++t.survived;
        }
        std::printf("races: %s: %d trials, the second run started while the first held the lock in %d\n",
                    r.name, trials, overlapped);
    }
}

}  // namespace faults
