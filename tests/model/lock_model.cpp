// The model of the POSIX lock-and-replace protocol: the directory, its files and open files, the
// runs step by step as the code makes its system calls, another user, the owner's chmod, endings.
#include "lock_model.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "explorer.h"

namespace lock_model {
namespace {

constexpr int max_runs = 3;
constexpr int slots = 8;                  // files that may exist at once
constexpr std::uint8_t none = 0xFF;       // no file
constexpr std::uint8_t dead = 0xFE;       // an identity whose file is gone: it equals no file
constexpr std::uint8_t absent = 0xFD;     // the identity of a set file that did not exist
constexpr std::uint16_t set_mode = 0644;  // the set file's mode: only its owner may write it

// The names of the directory that the protocol uses.
enum name_index : std::uint8_t { n_lock, n_temp, n_set };

// The groups: the directory's, and each user's own (each user's primary group).
enum group : std::uint8_t { g_dir, g_owner, g_member, g_outsider, g_x };

// Who made a file, and whose bytes it holds.
enum : std::uint8_t { c_original = 0, c_x = 1, c_run0 = 2 };
enum : std::uint8_t { w_nothing = 0, w_original = 1, w_x = 2, w_mixed = 3, w_run0 = 4 };
enum : std::uint8_t { ph_empty = 0, ph_partial = 1, ph_whole = 2 };

// A file (an inode): its owner, group and mode, and what it holds: whose bytes, how far written,
// and whether X wrote into it.
struct inode {
    std::uint16_t mode;
    std::uint8_t owner : 3, group : 3, phase : 2;
    std::uint8_t creator : 3, writer : 3, x_wrote : 1, live : 1;
};
static_assert(sizeof(inode) == 4);

// Where a run is: the system call it makes next. The comment on each case of run_step names the
// code that makes it.
enum pc : std::uint8_t {
    lock_open,
    lock_stat_dir,
    lock_unnamed,
    lock_link,
    lock_link_check,
    lock_create,
    lock_created_try,
    lock_created_check,
    lock_give_group,
    lock_give_mode,
    lock_may_change,
    lock_look,
    lock_unlink_wide,
    lock_try,
    lock_still_named,
    lock_register,
    set_read,
    temp_readonly,
    temp_open,
    temp_foreign,
    temp_remove,
    temp_hold,
    temp_look,
    temp_take,
    write_head,
    write_rest,
    adopt,
    compare_set,
    compare_temp,
    rename_over,
    discard_close,
    discard_readonly,
    discard_check,
    discard_unlink,
    unlock_check,
    unlock_close_only,
    unlock_unlink,
    unlock_close,
    ending_temp_check,
    ending_temp_unlink,
    ending_lock_check,
    ending_lock_unlink,
    ending_exit,
    ended,
};

const char* const pc_names[] = {
    "lock_open",
    "lock_stat_dir",
    "lock_unnamed",
    "lock_link",
    "lock_link_check",
    "lock_create",
    "lock_created_try",
    "lock_created_check",
    "lock_give_group",
    "lock_give_mode",
    "lock_may_change",
    "lock_look",
    "lock_unlink_wide",
    "lock_try",
    "lock_still_named",
    "lock_register",
    "set_read",
    "temp_readonly",
    "temp_open",
    "temp_foreign",
    "temp_remove",
    "temp_hold",
    "temp_look",
    "temp_take",
    "write_head",
    "write_rest",
    "adopt",
    "compare_set",
    "compare_temp",
    "rename_over",
    "discard_close",
    "discard_readonly",
    "discard_check",
    "discard_unlink",
    "unlock_check",
    "unlock_close_only",
    "unlock_unlink",
    "unlock_close",
    "ending_temp_check",
    "ending_temp_unlink",
    "ending_lock_check",
    "ending_lock_unlink",
    "ending_exit",
    "ended",
};
static_assert(sizeof pc_names / sizeof pc_names[0] == ended + 1);

enum outcome : std::uint8_t { running, succeeded, failed, signalled, killed, no_run };
const char* const outcome_names[] = {"running", "succeeded", "failed", "signalled", "killed", "-"};

// A run's flags: the endings held; its lock file registered for the endings; its temporary file
// registered; the temporary file being made anew (open_own's made_anew); the replacement made
// (ending.replaced); no lock needed (lock = -1); fchown of the new lock file refused; a temporary
// file in hand (temporary_file's path_).
enum : std::uint8_t {
    rf_held = 1,
    rf_lock_reg = 2,
    rf_temp_reg = 4,
    rf_anew = 8,
    rf_replaced = 16,
    rf_no_lock = 32,
    rf_chown_failed = 64,
    rf_has_temp = 128,
};
// The write locks that a run's two open files hold.
enum : std::uint8_t { lk_lock = 1, lk_temp = 2 };

struct run_state {
    std::uint8_t pc, outcome, flags, locks;
    std::uint8_t d_snap;   // the directory's mode as stat(dir) saw it (an index of dir_modes)
    std::uint8_t lock_fd;  // the open lock file (O_RDWR)
    std::uint8_t temp_fd;  // the open temporary file (O_RDWR)
    std::uint8_t own;      // the temporary file's identity (temporary_file's own_)
    std::uint8_t read;     // the set file's identity as read (set_file's identity)
};

// X's open files: each with how it is open and what it holds.
enum : std::uint8_t { h_rw = 1, h_read_lock = 2, h_write_lock = 4 };
struct x_state {
    std::uint8_t left;
    std::uint8_t fd[2];
    std::uint8_t how[2];
};

// What happened so far that the properties look at.
enum : std::uint8_t {
    f_defeated = 1,   // X removed a lock file that a run held: exclusion is not claimed from here
    f_refused = 2,    // a run could not remove a file it made (the directory was narrowed)
    f_killed = 4,     // a run was killed
    f_lost = 8,       // a run replaced a file it had not read, or put another's file in place
    f_unlocked = 16,  // a run that holds no lock changed a name in the directory
    f_foreign = 32,   // a run removed another user's file under the temporary name (host-rules M1)
};

struct state {
    inode ino[slots];
    run_state run[max_runs];
    x_state x;
    std::uint8_t name[3];
    std::uint8_t dir;  // the directory's mode, an index of dir_modes
    std::uint8_t chmods, signals, kills, flags;
};

void note(std::string* say, const char* format, ...) __attribute__((format(printf, 2, 3)));
void note(std::string* say, const char* format, ...)
{
    if (!say) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *say += line;
}

const char* user_name(std::uint8_t u)
{
    static const char* const names[] = {"owner", "member", "outsider", "X"};
    return names[u];
}

// A new lock file's mode: read and write for its owner, for the group where the directory's group
// may write, for others where they may (shared_as, posix.cpp).
std::uint16_t shared_as(std::uint16_t dir)
{
    return static_cast<std::uint16_t>(0600 | ((dir & 020) ? 060 : 0) | ((dir & 02) ? 06 : 0));
}

class world {
public:
    world(const scenario& sc, const protocol& p) : sc_(sc), v_(p.fault), p_(p)
    {
        if (sc.runs.empty() || sc.runs.size() > max_runs) throw std::invalid_argument("1 to 3 runs");
        if (sc.dir_modes.empty()) throw std::invalid_argument("no directory mode");
    }

    state initial() const
    {
        state s;
        std::memset(&s, 0, sizeof s);
        for (std::uint8_t& n : s.name)
            n = none;
        if (!sc_.set_missing) {
            s.ino[0] = {
                set_mode, static_cast<std::uint8_t>(who::owner), g_dir, ph_whole, c_original, w_original, 0,
                1};
            s.name[n_set] = 0;
        }
        for (int r = 0; r < max_runs; ++r) {
            run_state& p = s.run[r];
            p.pc = r < static_cast<int>(sc_.runs.size()) ? lock_open : ended;
            p.outcome = r < static_cast<int>(sc_.runs.size()) ? running : no_run;
            p.lock_fd = p.temp_fd = p.own = p.read = none;
        }
        s.x.left = static_cast<std::uint8_t>(sc_.x_actions);
        s.x.fd[0] = s.x.fd[1] = none;
        s.chmods = static_cast<std::uint8_t>(sc_.chmods);
        s.signals = static_cast<std::uint8_t>(sc_.signals);
        s.kills = static_cast<std::uint8_t>(sc_.kills);
        return s;
    }

    // Every step that can be taken from s, each given to emit(next, progress, label): progress
    // says the step is a run's own or X letting go of the lock file, the steps that the absence of
    // waiting forever may count on.
    template <class Emit>
    void successors(const state& s, Emit&& emit, bool labels) const
    {
        std::string label;
        std::string* say = labels ? &label : nullptr;
        const int runs = static_cast<int>(sc_.runs.size());
        for (int r = 0; r < runs; ++r) {
            if (s.run[r].pc == ended) continue;
            state n = s;
            label.clear();
            note(say, "R%d (%s) ", r, user_name(static_cast<std::uint8_t>(sc_.runs[r])));
            run_step(n, r, say);
            emit(n, true, label);
        }
        x_steps(s, emit, say, label);
        for (std::uint8_t m = 0; s.chmods > 0 && m < sc_.dir_modes.size(); ++m) {
            if (m == s.dir) continue;
            state n = s;
            n.dir = m;
            --n.chmods;
            label.clear();
            note(say, "the owner: chmod(dir, %04o)", sc_.dir_modes[m]);
            emit(n, false, label);
        }
        for (int r = 0; r < runs; ++r) {
            const run_state& p = s.run[r];
            if (p.pc == ended) continue;
            // A signal is held off while the endings are held, and by the handler itself; one
            // that arrives then lands when they are released, which is the state after.
            const bool in_handler = p.pc >= ending_temp_check;
            // Once the replacement is made and no file is registered, the handler lets the run
            // go on (ending_passes): such a signal changes nothing.
            const bool passes = (p.flags & rf_replaced) && !(p.flags & rf_temp_reg);
            if (s.signals > 0 && !(p.flags & rf_held) && !in_handler && !passes) {
                state n = s;
                --n.signals;
                run_state& q = n.run[r];
                q.pc = (q.flags & rf_temp_reg)   ? ending_temp_check
                       : (q.flags & rf_lock_reg) ? ending_lock_check
                                                 : ending_exit;
                label.clear();
                note(say, "R%d: a signal lands (at %s)", r, pc_names[p.pc]);
                emit(n, false, label);
            }
            if (s.kills > 0) {
                state n = s;
                --n.kills;
                n.flags |= f_killed;
                end_run(n, r, killed);
                label.clear();
                note(say, "R%d: killed (at %s)", r, pc_names[p.pc]);
                emit(n, false, label);
            }
        }
    }

    // The files that nothing names or holds open are gone; an identity of a gone file equals none.
    void settle(state& s) const
    {
        bool used[slots] = {};
        auto use = [&](std::uint8_t i) {
            if (i < slots) used[i] = true;
        };
        for (std::uint8_t n : s.name)
            use(n);
        for (const run_state& p : s.run) {
            use(p.lock_fd);
            use(p.temp_fd);
        }
        for (std::uint8_t f : s.x.fd)
            use(f);
        for (int i = 0; i < slots; ++i)
            if (!used[i]) s.ino[i] = inode{};
        for (run_state& p : s.run) {
            if (p.own < slots && !s.ino[p.own].live) p.own = dead;
            if (p.read < slots && !s.ino[p.read].live) p.read = dead;
        }
    }

    // The files numbered in the order they are first met, so that states that differ only in the
    // numbers of their files are one state: sound, since the model only ever compares files for
    // being the same.
    void canon(state& s) const
    {
        std::uint8_t map[slots];
        std::memset(map, none, sizeof map);
        std::uint8_t next = 0;
        auto see = [&](std::uint8_t i) {
            if (i < slots && map[i] == none) map[i] = next++;
        };
        for (std::uint8_t n : s.name)
            see(n);
        for (const run_state& p : s.run) {
            see(p.lock_fd);
            see(p.temp_fd);
            see(p.own);
            see(p.read);
        }
        for (std::uint8_t f : s.x.fd)
            see(f);
        inode moved[slots] = {};
        for (int i = 0; i < slots; ++i)
            if (map[i] != none) moved[map[i]] = s.ino[i];
        std::memcpy(s.ino, moved, sizeof moved);
        auto to = [&](std::uint8_t& i) {
            if (i < slots) i = map[i];
        };
        for (std::uint8_t& n : s.name)
            to(n);
        for (run_state& p : s.run) {
            to(p.lock_fd);
            to(p.temp_fd);
            to(p.own);
            to(p.read);
        }
        for (std::uint8_t& f : s.x.fd)
            to(f);
    }

    bool final(const state& s) const
    {
        for (const run_state& p : s.run)
            if (p.pc != ended) return false;
        return true;
    }

    int successes(const state& s) const
    {
        int n = 0;
        for (const run_state& p : s.run)
            n += p.outcome == succeeded;
        return n;
    }

    // The safety properties that fail in s, or nothing.
    std::string broken(const state& s) const
    {
        if (!(s.flags & f_defeated)) {
            int in = 0;
            for (const run_state& p : s.run)
                in += (p.flags & rf_lock_reg) != 0;
            if (in > 1) return "P1 (exclusion): two runs hold the directory's lock at once";
        }
        if (s.flags & f_unlocked)
            return "P1 (exclusion): a run that holds no lock changed a name in the directory";
        // Once X has removed a lock file that a run held, two runs may both be past the lock; the
        // compare before each rename still keeps P2 and P3, unless a run removed another user's
        // file under the temporary name (host-rules M1), which may, by then, be the file of a run
        // between its compare and its rename, or be made again by another run there.
        const bool claimed = !(s.flags & f_defeated) || !(s.flags & f_foreign);
        if (claimed && (s.flags & f_lost))
            return "P2 (no lost update): a run replaced a set file it had not read, or put another's file "
                   "in its place";
        if (claimed && s.name[n_set] != none) {
            const inode& f = s.ino[s.name[n_set]];
            const bool whole = f.phase == ph_whole && !f.x_wrote;
            if (!(f.writer == w_original && whole) && !(f.writer >= w_run0 && whole))
                return "P3 (no mixed file): the set file is not the original nor one run's whole output";
        }
        if (final(s) && !(s.flags & (f_killed | f_refused)) && claimed) {
            for (int n = n_lock; n <= n_temp; ++n) {
                const std::uint8_t i = s.name[n];
                if (i != none && s.ino[i].creator >= c_run0)
                    return n == n_lock ? "P5 (nothing left behind): a lock file that a run made is left"
                                       : "P5 (nothing left behind): a temporary file that a run made is left";
            }
        }
        return {};
    }

    // One line of what stands in the directory and where each run is.
    std::string summary(const state& s, const int* serial) const
    {
        std::string out = "      ";
        static const char* const names[] = {"lock", "temp", "set"};
        for (int n = 0; n < 3; ++n) {
            out += names[n];
            out += "=";
            out += s.name[n] == none ? std::string("-") : describe(s, s.name[n], serial);
            out += "  ";
        }
        char d[16];
        std::snprintf(d, sizeof d, "dir=%04o", sc_.dir_modes[s.dir]);
        out += d;
        out += "\n      ";
        for (int r = 0; r < static_cast<int>(sc_.runs.size()); ++r) {
            const run_state& p = s.run[r];
            char b[96];
            std::snprintf(
                b, sizeof b, "R%d:%s%s%s  ", r, p.pc == ended ? outcome_names[p.outcome] : pc_names[p.pc],
                (p.flags & rf_lock_reg) ? "[holds lock]" : "", (p.flags & rf_no_lock) ? "[no lock]" : "");
            out += b;
        }
        for (int k = 0; k < 2; ++k) {
            if (s.x.fd[k] == none) continue;
            out += "X:";
            out += name_of_file(s.x.fd[k], serial);
            out += (s.x.how[k] & h_rw) ? "(rw" : "(r";
            out += (s.x.how[k] & h_write_lock)  ? ",write lock)"
                   : (s.x.how[k] & h_read_lock) ? ",read lock)"
                                                : ")";
            out += "  ";
        }
        return out;
    }

    static std::string name_of_file(std::uint8_t i, const int* serial)
    {
        return "f" + std::to_string(serial ? serial[i] : i);
    }

    std::string describe(const state& s, std::uint8_t i, const int* serial) const
    {
        const inode& f = s.ino[i];
        static const char* const groups[] = {"gD", "gO", "gM", "gU", "gX"};
        char b[96];
        std::string holds;
        if (f.writer == w_original)
            holds = "original";
        else if (f.writer == w_x)
            holds = "X's";
        else if (f.writer == w_mixed)
            holds = "MIXED";
        else if (f.writer >= w_run0) {
            holds = "R" + std::to_string(f.writer - w_run0);
            holds += f.phase == ph_whole ? " whole" : f.phase == ph_partial ? " partial" : " empty";
        } else
            holds = "empty";
        if (f.x_wrote) holds += "+X wrote";
        std::snprintf(b, sizeof b, "%s(%s:%s %04o %s)", name_of_file(i, serial).c_str(), user_name(f.owner),
                      groups[f.group], f.mode, holds.c_str());
        return b;
    }

private:
    // Users, groups and permissions, as POSIX gives them (root aside).
    static std::uint8_t primary(who u)
    {
        switch (u) {
        case who::owner:
            return g_owner;
        case who::member:
            return g_member;
        case who::outsider:
            return g_outsider;
        case who::x:
            return g_x;
        }
        return g_x;
    }
    bool member(who u, std::uint8_t g) const
    {
        if (g == primary(u)) return true;
        return g == g_dir && (u == who::owner || u == who::member || (u == who::x && sc_.x_in_group));
    }
    int bits(who u, const inode& f) const
    {
        if (static_cast<std::uint8_t>(u) == f.owner) return (f.mode >> 6) & 7;
        if (member(u, f.group)) return (f.mode >> 3) & 7;
        return f.mode & 7;
    }
    bool may_read(who u, const inode& f) const { return bits(u, f) & 4; }
    bool may_write(who u, const inode& f) const { return bits(u, f) & 2; }
    std::uint16_t dir_mode(std::uint8_t index) const { return sc_.dir_modes[index]; }
    bool dir_writable(const state& s, who u) const
    {
        const std::uint16_t m = dir_mode(s.dir);
        const int b = u == who::owner ? (m >> 6) & 7 : member(u, g_dir) ? (m >> 3) & 7 : m & 7;
        return (b & 3) == 3;
    }
    bool sticky(const state& s) const { return dir_mode(s.dir) & 01000; }
    // unlink: the directory writable, and in a sticky directory the file's or the directory's own.
    bool may_remove(const state& s, who u, const inode& f) const
    {
        return dir_writable(s, u) &&
               (!sticky(s) || f.owner == static_cast<std::uint8_t>(u) || u == who::owner);
    }
    bool may_rename(const state& s, who u, std::uint8_t from, std::uint8_t to) const
    {
        return may_remove(s, u, s.ino[from]) && (to == none || may_remove(s, u, s.ino[to]));
    }
    static int names_of(const state& s, std::uint8_t i)
    {
        int n = 0;
        for (std::uint8_t m : s.name)
            n += m == i;
        return n;
    }
    // A new file, as open(O_CREAT) makes it: the creator's, the directory's group where the
    // directory is setgid, else the creator's own.
    std::uint8_t make(state& s, who u, std::uint16_t mode, std::uint8_t creator) const
    {
        for (std::uint8_t i = 0; i < slots; ++i) {
            if (s.ino[i].live) continue;
            const std::uint8_t g = (dir_mode(s.dir) & 02000) ? static_cast<std::uint8_t>(g_dir) : primary(u);
            s.ino[i] = {mode, static_cast<std::uint8_t>(u), g, ph_empty, creator, w_nothing, 0, 1};
            return i;
        }
        throw std::runtime_error("the model has room for no more files");
    }
    // needs_group (posix.cpp): the directory's group may write it, it is not setgid, and the run's
    // group is another.
    bool needs_group(std::uint16_t dir, who u) const
    {
        return (dir & 020) && !(dir & 02000) && primary(u) != g_dir;
    }

    // Whether the open file `self` may take a lock of this kind on file i: open file description
    // locks, a write lock against every other lock, a read lock against write locks. `self` is
    // 2r (run r's lock file), 2r+1 (its temporary file) or 100+k (X's k-th).
    static bool lock_free(const state& s, std::uint8_t i, int self, bool write)
    {
        for (int r = 0; r < max_runs; ++r) {
            const run_state& p = s.run[r];
            if (p.lock_fd == i && (p.locks & lk_lock) && self != 2 * r) return false;
            if (p.temp_fd == i && (p.locks & lk_temp) && self != 2 * r + 1) return false;
        }
        for (int k = 0; k < 2; ++k) {
            if (s.x.fd[k] != i || self == 100 + k) continue;
            if (s.x.how[k] & h_write_lock) return false;
            if (write && (s.x.how[k] & h_read_lock)) return false;
        }
        return true;
    }

    static void close_lock(run_state& p)
    {
        p.lock_fd = none;
        p.locks &= static_cast<std::uint8_t>(~lk_lock);
    }
    static void close_temp(run_state& p)
    {
        p.temp_fd = none;
        p.locks &= static_cast<std::uint8_t>(~lk_temp);
    }

    // The process ends: its open files close and their locks go.
    static void end_run(state& s, int r, std::uint8_t how)
    {
        run_state& p = s.run[r];
        p = run_state{};
        p.pc = ended;
        p.outcome = how;
        p.lock_fd = p.temp_fd = p.own = p.read = none;
    }

    // After the edit, failed or done: the lock given up where the run holds one, then the end.
    static void after_edit(state& s, int r)
    {
        run_state& p = s.run[r];
        p.read = none;
        if (!(p.flags & rf_temp_reg)) p.own = none;  // a file left registered is the endings' still
        p.flags &= static_cast<std::uint8_t>(~(rf_held | rf_anew));
        if (p.lock_fd != none)
            p.pc = unlock_check;
        else
            end_run(s, r, p.outcome);
    }

    // A failure of the edit (status 1): the temporary file discarded where the run has one, then the
    // lock given up.
    void fail(state& s, int r) const
    {
        run_state& p = s.run[r];
        p.outcome = failed;
        p.flags &= static_cast<std::uint8_t>(~(rf_held | rf_anew));
        if (p.flags & rf_has_temp)
            p.pc = p_.discard_holds ? discard_readonly : discard_close;
        else
            after_edit(s, r);
    }

    // The discard's end: closed last where it holds the file to the end.
    void discarded(state& s, int r) const
    {
        if (s.run[r].temp_fd != none) {
            s.run[r].pc = discard_close;
            return;
        }
        after_edit(s, r);
    }

    // An unlink by a run, of whatever the name names now; false where the directory refuses it (and
    // a refused removal of a run's own file is noted: nothing-left-behind is not claimed then).
    bool run_unlink(state& s, int r, who u, std::uint8_t n, std::string* say) const
    {
        const std::uint8_t i = s.name[n];
        if (i == none) {
            note(say, ": ENOENT");
            return false;
        }
        if (!may_remove(s, u, s.ino[i])) {
            note(say, " #%d: refused", i);
            if (s.ino[i].creator >= c_run0) s.flags |= f_refused;
            return false;
        }
        note(say, " #%d", i);
        s.name[n] = none;
        if (s.run[r].flags & rf_no_lock) s.flags |= f_unlocked;
        return true;
    }

    // A write into the open temporary file: whole only where one run wrote it from its start.
    static void write_part(state& s, std::uint8_t i, int r, std::uint8_t from, std::uint8_t to)
    {
        inode& f = s.ino[i];
        if (f.writer == w_run0 + r && f.phase == from && !f.x_wrote)
            f.phase = to;
        else
            f.writer = w_mixed;
    }

    void run_step(state& s, int r, std::string* say) const;

    template <class Emit>
    void x_steps(const state& s, Emit&& emit, std::string* say, std::string& label) const;

    const scenario& sc_;
    variant v_;
    protocol p_;
};

void world::run_step(state& s, int r, std::string* say) const
{
    run_state& p = s.run[r];
    const who u = sc_.runs[r];
    const std::uint8_t self_lock = static_cast<std::uint8_t>(2 * r);
    const std::uint8_t self_temp = static_cast<std::uint8_t>(2 * r + 1);
    switch (p.pc) {
    case lock_open: {
        // lock_directory_of (posix.cpp): open(lock, O_RDWR | O_NOFOLLOW | O_NONBLOCK), no O_CREAT.
        const std::uint8_t i = s.name[n_lock];
        p.d_snap = 0;
        if (i == none) {
            note(say, "open(lock): ENOENT");
            p.pc = lock_stat_dir;
        } else if (may_read(u, s.ino[i]) && may_write(u, s.ino[i])) {
            note(say, "open(lock) -> #%d", i);
            p.lock_fd = i;
            p.pc = lock_look;
        } else {
            note(say, "open(lock #%d): EACCES", i);
            p.pc = lock_may_change;
        }
        return;
    }
    case lock_stat_dir:
        // lock_directory_of: stat(dir), whose mode make_lock_file gives the new lock file.
        p.d_snap = s.dir;
        note(say, "stat(dir): %04o", dir_mode(s.dir));
        p.pc = sc_.unnamed_lock ? lock_unnamed : lock_create;
        return;
    case lock_unnamed: {
        // make_lock_file: open(dir, O_TMPFILE | O_RDWR, 0600), then give_mode (fchown to the
        // directory's group where needs_group, fchmod to shared_as) and write_lock (F_OFD_SETLK).
        // The file has no name and no other process has it open, so the calls after the open touch
        // nothing another process can see: they are one step here.
        if (!dir_writable(s, u)) {
            note(say, "open(dir, O_TMPFILE): EACCES");
            p.pc = lock_may_change;
            return;
        }
        const std::uint8_t i = make(s, u, 0600, static_cast<std::uint8_t>(c_run0 + r));
        const std::uint16_t d = dir_mode(p.d_snap);
        std::uint16_t mode = shared_as(d);
        if (needs_group(d, u)) {
            if (member(u, g_dir))
                s.ino[i].group = g_dir;
            else
                mode &= static_cast<std::uint16_t>(~060);
        }
        s.ino[i].mode = mode;
        p.lock_fd = i;
        p.locks |= lk_lock;
        note(say, "open(dir, O_TMPFILE) -> #%d, fchmod %04o, locked", i, mode);
        p.pc = lock_link;
        return;
    }
    case lock_link: {
        // make_lock_file: hold_endings, then link_unnamed: linkat to the lock file's name, which
        // takes no name where anything stands. (The planted window: the endings not held here.)
        if (v_ != variant::register_window) p.flags |= rf_held;
        if (s.name[n_lock] != none) {
            // EEXIST: made::taken; closed, and lock_directory_of opens again.
            note(say, "linkat(lock): EEXIST, closed");
            close_lock(p);
            p.flags &= static_cast<std::uint8_t>(~rf_held);
            p.pc = lock_open;
        } else if (!dir_writable(s, u)) {
            note(say, "linkat(lock): EACCES, closed");
            close_lock(p);
            p.flags &= static_cast<std::uint8_t>(~rf_held);
            p.pc = lock_may_change;
        } else {
            note(say, "linkat(#%d, lock)", p.lock_fd);
            s.name[n_lock] = p.lock_fd;
            p.pc = lock_link_check;
        }
        return;
    }
    case lock_link_check:
        // make_lock_file: held_under (names_fd: fstat, lstat; the registration), release_endings.
        p.flags &= static_cast<std::uint8_t>(~rf_held);
        if (s.name[n_lock] == p.lock_fd) {
            note(say, "lstat(lock) names #%d: registered, the run holds the lock", p.lock_fd);
            p.flags |= rf_lock_reg;
            p.pc = set_read;
        } else {
            // Its errno is the one of before (made::failed): the run fails without the lock.
            note(say, "lstat(lock) names another file: closed, the run fails");
            close_lock(p);
            end_run(s, r, failed);
        }
        return;
    case lock_create: {
        // make_lock_file where there are no unnamed files: hold_endings, umask(0), open(lock,
        // O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, its mode). (The planted window: not held.)
        if (v_ != variant::register_window) p.flags |= rf_held;
        const std::uint16_t d = dir_mode(p.d_snap);
        const std::uint16_t mode =
            static_cast<std::uint16_t>(shared_as(d) & (needs_group(d, u) ? ~060 : 07777));
        if (s.name[n_lock] != none) {
            note(say, "open(lock, O_CREAT | O_EXCL): EEXIST");
            p.flags &= static_cast<std::uint8_t>(~rf_held);
            p.pc = lock_open;
        } else if (!dir_writable(s, u)) {
            note(say, "open(lock, O_CREAT | O_EXCL): EACCES");
            p.flags &= static_cast<std::uint8_t>(~rf_held);
            p.pc = lock_may_change;
        } else {
            const std::uint8_t i = make(s, u, mode, static_cast<std::uint8_t>(c_run0 + r));
            s.name[n_lock] = i;
            p.lock_fd = i;
            note(say, "open(lock, O_CREAT | O_EXCL, %04o) -> #%d", mode, i);
            p.pc = lock_created_try;
        }
        return;
    }
    case lock_created_try:
        // make_lock_file: write_lock(fd, false), the endings still held.
        if (lock_free(s, p.lock_fd, self_lock, true)) {
            note(say, "F_OFD_SETLK #%d: locked", p.lock_fd);
            p.locks |= lk_lock;
            p.pc = lock_created_check;
        } else {
            // made::opened: the endings released, and lock_directory_of goes on with the file open.
            note(say, "F_OFD_SETLK #%d: busy (made::opened)", p.lock_fd);
            p.flags &= static_cast<std::uint8_t>(~rf_held);
            p.pc = lock_look;
        }
        return;
    case lock_created_check: {
        // make_lock_file: held_under (fstat, lstat, the registration), release_endings.
        p.flags &= static_cast<std::uint8_t>(~rf_held);
        if (s.name[n_lock] == p.lock_fd) {
            note(say, "lstat(lock) names #%d: registered, the run holds the lock", p.lock_fd);
            p.flags |= rf_lock_reg;
            p.pc = needs_group(dir_mode(p.d_snap), u) ? lock_give_group : set_read;
        } else {
            note(say, "lstat(lock) names another file (made::opened)");
            p.pc = lock_look;
        }
        return;
    }
    case lock_give_group:
        // make_lock_file → give_mode: fchown(fd, -1, the directory's group), once held.
        if (member(u, g_dir)) {
            note(say, "fchown(#%d, gD)", p.lock_fd);
            s.ino[p.lock_fd].group = g_dir;
        } else {
            note(say, "fchown(#%d, gD): EPERM", p.lock_fd);
            p.flags |= rf_chown_failed;
        }
        p.pc = lock_give_mode;
        return;
    case lock_give_mode: {
        // give_mode: fchmod(fd, shared_as(dir)), without the group's bits where fchown failed.
        const std::uint16_t mode = static_cast<std::uint16_t>(shared_as(dir_mode(p.d_snap)) &
                                                              ((p.flags & rf_chown_failed) ? ~060 : 07777));
        s.ino[p.lock_fd].mode = mode;
        p.flags &= static_cast<std::uint8_t>(~rf_chown_failed);
        note(say, "fchmod(#%d, %04o)", p.lock_fd, mode);
        p.pc = set_read;
        return;
    }
    case lock_may_change:
        // lock_directory_of, after a refused open: may_change, faccessat(dir, W_OK | X_OK).
        if (!dir_writable(s, u)) {
            note(say, "faccessat(dir, W_OK): EACCES: the run needs no turn (lock -1)");
            p.flags |= rf_no_lock;
            p.pc = set_read;
        } else {
            note(say, "faccessat(dir, W_OK): may change it: the run fails, naming the lock file");
            end_run(s, r, failed);
        }
        return;
    case lock_look: {
        // lock_directory_of: fstat(fd). A file of no name is closed, and the run opens again.
        // (The planted fault of before, opens_to_readers: with stat(dir), a lock file whose mode
        // lets more users in than the directory's mode would give goes.)
        const std::uint8_t i = p.lock_fd;
        if (names_of(s, i) == 0) {
            note(say, "fstat(#%d): no name: closed", i);
            close_lock(p);
            p.pc = lock_open;
        } else if (v_ == variant::wide_unlink && (s.ino[i].mode & 077 & ~shared_as(dir_mode(s.dir))) != 0) {
            note(say, "fstat(#%d): %04o is wider than the directory gives", i, s.ino[i].mode);
            p.pc = lock_unlink_wide;
        } else {
            note(say, "fstat(#%d): a regular file of one name", i);
            p.pc = lock_try;
        }
        return;
    }
    case lock_unlink_wide:
        // The fault of before: close(fd), then unlink(lock), without holding it; then open again.
        close_lock(p);
        note(say, "close, unlink(lock)");
        if (s.name[n_lock] != none && !may_remove(s, u, s.ino[s.name[n_lock]])) {
            note(say, ": refused: the run fails");
            end_run(s, r, failed);
            return;
        }
        s.name[n_lock] = none;
        p.pc = lock_open;
        return;
    case lock_try:
        // lock_directory_of: write_lock(fd, false), F_OFD_SETLK, tried.
        if (lock_free(s, p.lock_fd, self_lock, true)) {
            note(say, "F_OFD_SETLK #%d: locked", p.lock_fd);
            p.locks |= lk_lock;
            p.pc = lock_register;
        } else {
            // Busy: the name looked at between two tries (the planted fault: only tried again).
            note(say, "F_OFD_SETLK #%d: busy", p.lock_fd);
            p.pc = v_ == variant::blind_wait ? lock_try : lock_still_named;
        }
        return;
    case lock_still_named:
        // lock_directory_of, between two tries: names_fd (fstat, lstat), then nanosleep.
        if (s.name[n_lock] == p.lock_fd) {
            note(say, "lstat(lock) still names #%d: waits", p.lock_fd);
            p.pc = lock_try;
        } else {
            note(say, "lstat(lock) no longer names #%d: closed", p.lock_fd);
            close_lock(p);
            p.pc = lock_open;
        }
        return;
    case lock_register:
        // lock_directory_of: hold_endings, held_under (fstat, lstat, the registration),
        // release_endings: one step, the endings held throughout.
        if (s.name[n_lock] == p.lock_fd) {
            note(say, "lstat(lock) names #%d: registered, the run holds the lock", p.lock_fd);
            p.flags |= rf_lock_reg;
            p.pc = set_read;
        } else {
            note(say, "lstat(lock) names another file: closed");
            close_lock(p);
            p.pc = lock_open;
        }
        return;
    case set_read: {
        // set_file_edit::begin: exists (where the set file may be missing), then set_file::open:
        // open(set, O_RDONLY), the reads, fstat (its identity). Nothing writes into a set file
        // but a fault the properties catch, so what is read is what the open found.
        p.d_snap = 0;
        const std::uint8_t i = s.name[n_set];
        if (i == none && sc_.set_missing) {
            note(say, "no set file: an empty one is begun");
            p.read = absent;
        } else if (i == none || !may_read(u, s.ino[i])) {
            note(say, "open(set): fails");
            fail(s, r);
            return;
        } else {
            note(say, "open(set) -> #%d, read, fstat", i);
            p.read = i;
        }
        p.pc = temp_readonly;
        return;
    }
    case temp_readonly: {
        // (The suggested change: a run that holds no lock makes no temporary file, before any call.)
        if (p_.turnless_changes_nothing && (p.flags & rf_no_lock)) {
            note(say, "holds no lock: the temporary file is refused (error 2)");
            fail(s, r);
            return;
        }
        // temporary_file::create: is_readonly(temp), stat and the owner's write bit.
        const std::uint8_t i = s.name[n_temp];
        if (i != none && !(s.ino[i].mode & 0200)) {
            note(say, "stat(temp #%d): read-only: the run fails", i);
            fail(s, r);
            return;
        }
        note(say, "stat(temp)");
        p.pc = temp_open;
        return;
    }
    case temp_open: {
        // temporary_file::create: endings_held from here to the registration; open_own →
        // open_as_is: open(temp, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600).
        p.flags |= rf_held;
        const std::uint8_t i = s.name[n_temp];
        if (i == none) {
            if (!dir_writable(s, u)) {
                note(say, "open(temp, O_CREAT): EACCES");
                p.pc = temp_foreign;
                return;
            }
            const std::uint8_t t = make(s, u, 0600, static_cast<std::uint8_t>(c_run0 + r));
            s.name[n_temp] = t;
            p.temp_fd = t;
            if (p.flags & rf_no_lock) s.flags |= f_unlocked;
            note(say, "open(temp, O_CREAT) -> #%d, made", t);
            p.pc = temp_hold;
        } else if (may_read(u, s.ino[i]) && may_write(u, s.ino[i])) {
            note(say, "open(temp) -> #%d", i);
            p.temp_fd = i;
            p.pc = temp_hold;
        } else {
            note(say, "open(temp #%d): EACCES", i);
            p.pc = temp_foreign;
        }
        return;
    }
    case temp_foreign: {
        // open_own, the open refused: is_foreign_file (lstat), another user's file goes, once.
        // (Removed only under its lock, or never: a file the run could not open stays.)
        const std::uint8_t i = s.name[n_temp];
        if (p_.foreign == removal::as_written && !(p.flags & rf_anew) && i != none &&
            s.ino[i].owner != static_cast<std::uint8_t>(u)) {
            note(say, "lstat(temp): #%d is another user's", i);
            p.pc = temp_remove;
        } else {
            note(say, "lstat(temp): the run fails (error 2)");
            fail(s, r);
        }
        return;
    }
    case temp_remove:
        // open_own's remake: unlink(temp), then the open again. (Removed under its lock: the file
        // still open and locked, closed after the unlink.)
        p.flags |= rf_anew;
        s.flags |= f_foreign;
        note(say, "unlink(temp)");
        if (run_unlink(s, r, u, n_temp, say)) {
            p.pc = temp_open;
        } else {
            note(say, ": the run fails (error 2)");
            fail(s, r);
        }
        close_temp(p);
        return;
    case temp_hold:
        // open_own: sys::hold, write_lock(fd, false) on the file's own inode.
        if (lock_free(s, p.temp_fd, self_temp, true)) {
            note(say, "F_OFD_SETLK temp #%d: locked", p.temp_fd);
            p.locks |= lk_temp;
        } else {
            note(say, "F_OFD_SETLK temp #%d: busy", p.temp_fd);
        }
        p.pc = temp_look;
        return;
    case temp_look: {
        // open_own: look_at (fstat, lstat) and identity_of (fstat); on a refusal, close.
        const std::uint8_t i = p.temp_fd;
        const bool one_file = s.name[n_temp] == i && names_of(s, i) == 1;
        const bool held = p.locks & lk_temp;
        const bool foreign = s.ino[i].owner != static_cast<std::uint8_t>(u);
        if (one_file && held && foreign && !(p.flags & rf_anew) && p_.foreign != removal::never) {
            if (p_.foreign == removal::as_written) {
                note(say, "look_at(#%d): another user's: closed", i);
                close_temp(p);
            } else {
                note(say, "look_at(#%d): another user's, held", i);
            }
            p.pc = temp_remove;
        } else if (!one_file || foreign || !held) {
            note(say, "look_at(#%d): %s: closed, the run fails (error 2)", i,
                 !held && one_file ? "another run holds it" : "not its own");
            close_temp(p);
            fail(s, r);
        } else {
            note(say, "look_at(#%d): its own, one name", i);
            p.own = i;
            p.pc = temp_take;
        }
        return;
    }
    case temp_take: {
        // temporary_file::create: own() (the registration, with device and inode), take_over
        // (ftruncate, fchmod 0600); then the endings released.
        inode& f = s.ino[p.temp_fd];
        f.writer = static_cast<std::uint8_t>(w_run0 + r);
        f.phase = ph_empty;
        f.x_wrote = 0;
        f.mode = 0600;
        p.flags |= rf_temp_reg | rf_has_temp;
        p.flags &= static_cast<std::uint8_t>(~(rf_held | rf_anew));
        note(say, "registered #%d, ftruncate, fchmod 0600", p.temp_fd);
        p.pc = write_head;
        return;
    }
    case write_head:
        // new_set_file::create: the head and the directory, pwrite.
        write_part(s, p.temp_fd, r, ph_empty, ph_partial);
        note(say, "pwrite head and directory into #%d", p.temp_fd);
        p.pc = write_rest;
        return;
    case write_rest:
        // copy_bodies and commit: the bodies, and the directory again at offset 4, pwrite.
        write_part(s, p.temp_fd, r, ph_partial, ph_whole);
        note(say, "pwrite the rest into #%d", p.temp_fd);
        p.pc = adopt;
        return;
    case adopt: {
        // new_set_file::commit: is_readonly(set) (never here: the set file's owner may write it),
        // adopt_attributes (stat(set), fchown, fchmod), flush (fsync: nothing another sees).
        inode& f = s.ino[p.temp_fd];
        const std::uint8_t i = s.name[n_set];
        if (i == none) {
            f.mode = 0644;  // 0666 and the umask
        } else {
            std::uint16_t mode = s.ino[i].mode;
            if (s.ino[i].owner == static_cast<std::uint8_t>(u) && member(u, s.ino[i].group))
                f.group = s.ino[i].group;
            else
                mode &= static_cast<std::uint16_t>(~06000);
            f.mode = mode;
        }
        note(say, "adopt_attributes #%d: %04o, fsync", p.temp_fd, f.mode);
        p.pc = compare_set;
        return;
    }
    case compare_set: {
        // temporary_file::replace: endings_held; identity_at(set), stat, against the identity
        // read. (The planted fault: no compare.)
        p.flags |= rf_held;
        if (v_ == variant::no_compare) {
            note(say, "no compare");
            p.pc = rename_over;
            return;
        }
        const std::uint8_t now = s.name[n_set] == none ? absent : s.name[n_set];
        if (now != p.read) {
            note(say, "stat(set): not the file read: the run fails (changed)");
            fail(s, r);
        } else {
            note(say, "stat(set): the file read");
            p.pc = compare_temp;
        }
        return;
    }
    case compare_temp:
        // temporary_file::replace: names_file(temp, own), lstat.
        if (s.name[n_temp] != p.own) {
            note(say, "lstat(temp): not its own file: the run fails (changed)");
            fail(s, r);
        } else {
            note(say, "lstat(temp): its own #%d", p.own);
            p.pc = rename_over;
        }
        return;
    case rename_over: {
        // temporary_file::replace → sys::replace: rename(temp, set) (then the directory's fsync);
        // ending.replaced, disown, close (the file's hold goes with it); the endings released.
        const std::uint8_t from = s.name[n_temp];
        const std::uint8_t to = s.name[n_set];
        if (from == none || !may_rename(s, u, from, to)) {
            note(say, "rename(temp, set): %s: the run fails (error 14)", from == none ? "ENOENT" : "refused");
            fail(s, r);
            return;
        }
        note(say, "rename(temp #%d, set)", from);
        const std::uint8_t replaced = to == none ? absent : to;
        if (replaced != p.read || from != p.own) s.flags |= f_lost;
        if (p.flags & rf_no_lock) s.flags |= f_unlocked;
        s.name[n_set] = from;
        s.name[n_temp] = none;
        p.flags |= rf_replaced;
        p.flags &= static_cast<std::uint8_t>(~(rf_temp_reg | rf_has_temp | rf_held));
        close_temp(p);
        p.outcome = succeeded;
        after_edit(s, r);
        return;
    }
    case discard_close:
        // temporary_file::discard: close (the file's hold goes).
        note(say, "discard: close temp #%d", p.temp_fd);
        close_temp(p);
        if (p_.discard_holds)
            after_edit(s, r);
        else
            p.pc = discard_readonly;
        return;
    case discard_readonly:
        // discard: the run knows its own file (device and inode), so it removes it whatever its
        // mode; is_readonly is asked only where a host cannot tell.
        p.pc = discard_check;
        return;
    case discard_check:
        // discard: endings_held; names_file(temp, own), lstat; a name that names another file stays.
        p.flags |= rf_held;
        if (s.name[n_temp] == p.own) {
            note(say, "lstat(temp): its own #%d", p.own);
            p.pc = discard_unlink;
        } else {
            note(say, "lstat(temp): not its own: left, disowned");
            p.flags &= static_cast<std::uint8_t>(~(rf_temp_reg | rf_has_temp | rf_held));
            discarded(s, r);
        }
        return;
    case discard_unlink:
        // discard: unlink(temp); disown where it went.
        note(say, "unlink(temp)");
        if (run_unlink(s, r, u, n_temp, say)) p.flags &= static_cast<std::uint8_t>(~rf_temp_reg);
        p.flags &= static_cast<std::uint8_t>(~(rf_has_temp | rf_held));
        discarded(s, r);
        return;
    case unlock_check:
        // directory_lock::release → unlock → give_up: hold_endings, names_fd(fd, lock) (fstat, lstat).
        p.flags |= rf_held;
        if (s.name[n_lock] == p.lock_fd) {
            note(say, "give_up: lstat(lock) names #%d", p.lock_fd);
            p.pc = unlock_unlink;
        } else {
            note(say, "give_up: lstat(lock) names another file");
            p.pc = unlock_close_only;
        }
        return;
    case unlock_close_only:
        // give_up: ending.lock_file = nullptr, release_endings, close(fd); the run ends.
        note(say, "unregistered, close(lock #%d), the run ends", p.lock_fd);
        p.flags &= static_cast<std::uint8_t>(~(rf_lock_reg | rf_held));
        end_run(s, r, p.outcome);
        return;
    case unlock_unlink:
        // give_up: unlink(lock); ending.lock_file = nullptr; release_endings.
        note(say, "give_up: unlink(lock)");
        run_unlink(s, r, u, n_lock, say);
        p.flags &= static_cast<std::uint8_t>(~(rf_lock_reg | rf_held));
        p.pc = unlock_close;
        return;
    case unlock_close:
        // give_up: close(fd), the lock goes; the run ends.
        note(say, "close(lock #%d), the run ends", p.lock_fd);
        end_run(s, r, p.outcome);
        return;
    case ending_temp_check:
        // The handler: clean_up → remove_name(temp, device, inode): lstat.
        if (s.name[n_temp] == p.own) {
            note(say, "ending: lstat(temp) names its own #%d", p.own);
            p.pc = ending_temp_unlink;
        } else {
            note(say, "ending: lstat(temp): not its own");
            p.pc = (p.flags & rf_lock_reg) ? ending_lock_check : ending_exit;
        }
        return;
    case ending_temp_unlink:
        // remove_name: unlink(temp).
        note(say, "ending: unlink(temp)");
        run_unlink(s, r, u, n_temp, say);
        p.pc = (p.flags & rf_lock_reg) ? ending_lock_check : ending_exit;
        return;
    case ending_lock_check:
        // clean_up → remove_name(lock, device, inode): lstat.
        if (s.name[n_lock] == p.lock_fd) {
            note(say, "ending: lstat(lock) names #%d", p.lock_fd);
            p.pc = ending_lock_unlink;
        } else {
            note(say, "ending: lstat(lock): another file");
            p.pc = ending_exit;
        }
        return;
    case ending_lock_unlink:
        // remove_name: unlink(lock).
        // The hold ends with the holder's removal of its lock file, as in give_up: the run does
        // nothing more in the directory.
        note(say, "ending: unlink(lock)");
        run_unlink(s, r, u, n_lock, say);
        p.flags &= static_cast<std::uint8_t>(~rf_lock_reg);
        p.pc = ending_exit;
        return;
    case ending_exit:
        // restore_console, then end_now(1) or the signal's own ending: the process ends.
        note(say, "ending: the run ends (status 1)");
        end_run(s, r, signalled);
        return;
    default:
        throw std::logic_error("a step of an ended run");
    }
}

// X, another user, by hand: makes a file under the lock or the temporary name where nothing
// stands, changes the mode of X's own files, opens what X may open, locks and unlocks, writes
// through what X has open for writing, closes, and removes X's own files where the directory lets
// X. Letting go (an unlock, a close) costs nothing; every other act costs one of X's acts.
template <class Emit>
void world::x_steps(const state& s, Emit&& emit, std::string* say, std::string& label) const
{
    const std::uint8_t names[] = {n_lock, n_temp};
    static const char* const shown[] = {"lock", "temp", "set"};
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t i = s.x.fd[k];
        if (i == none) continue;
        // Letting go of the lock file that the name names is progress: X holds it only so long.
        const bool lets_runs_on = s.name[n_lock] == i;
        if (s.x.how[k] & (h_read_lock | h_write_lock)) {
            state n = s;
            n.x.how[k] &= static_cast<std::uint8_t>(~(h_read_lock | h_write_lock));
            label.clear();
            note(say, "X: unlock #%d", i);
            emit(n, lets_runs_on, label);
        }
        state n = s;
        n.x.fd[k] = none;
        n.x.how[k] = 0;
        if (k == 0) {
            n.x.fd[0] = n.x.fd[1];
            n.x.how[0] = n.x.how[1];
            n.x.fd[1] = none;
            n.x.how[1] = 0;
        }
        label.clear();
        note(say, "X: close #%d", i);
        emit(n, lets_runs_on, label);
    }
    if (s.x.left == 0) return;
    const who x = who::x;
    const std::uint8_t xu = static_cast<std::uint8_t>(x);
    for (std::uint8_t nm : names) {
        const std::uint8_t i = s.name[nm];
        if (i == none) {
            if (!dir_writable(s, x)) continue;
            for (std::uint16_t m : sc_.x_modes) {
                state n = s;
                --n.x.left;
                const std::uint8_t f = make(n, x, m, c_x);
                n.ino[f].writer = w_x;
                n.ino[f].phase = ph_whole;
                n.name[nm] = f;
                label.clear();
                note(say, "X: makes %s #%d, mode %04o", shown[nm], f, m);
                emit(n, false, label);
            }
            continue;
        }
        const inode& f = s.ino[i];
        if (f.owner == xu) {
            for (std::uint16_t m : sc_.x_modes) {
                if (m == f.mode) continue;
                state n = s;
                --n.x.left;
                n.ino[i].mode = m;
                label.clear();
                note(say, "X: chmod %s #%d %04o", shown[nm], i, m);
                emit(n, false, label);
            }
            if (may_remove(s, x, f)) {
                state n = s;
                --n.x.left;
                n.name[nm] = none;
                for (const run_state& p : s.run)
                    if (nm == n_lock && (p.flags & rf_lock_reg) && p.lock_fd == i) n.flags |= f_defeated;
                label.clear();
                note(say, "X: unlink %s #%d", shown[nm], i);
                emit(n, false, label);
            }
        }
        const int free_slot = s.x.fd[0] == none ? 0 : s.x.fd[1] == none ? 1 : -1;
        if (free_slot >= 0 && s.x.fd[0] != i && may_read(x, f)) {
            for (int rw = 0; rw < 2; ++rw) {
                if (rw && !may_write(x, f)) continue;
                state n = s;
                --n.x.left;
                n.x.fd[free_slot] = i;
                n.x.how[free_slot] = rw ? h_rw : 0;
                label.clear();
                note(say, "X: open %s #%d %s", shown[nm], i, rw ? "O_RDWR" : "O_RDONLY");
                emit(n, false, label);
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t i = s.x.fd[k];
        if (i == none) continue;
        if (!(s.x.how[k] & (h_read_lock | h_write_lock))) {
            for (int w = 0; w < 2; ++w) {
                if (w && !(s.x.how[k] & h_rw)) continue;
                if (!lock_free(s, i, 100 + k, w)) continue;
                state n = s;
                --n.x.left;
                n.x.how[k] |= w ? h_write_lock : h_read_lock;
                label.clear();
                note(say, "X: %s lock #%d", w ? "write" : "read", i);
                emit(n, false, label);
            }
        }
        // A write matters only into bytes of the set file's or of a run's.
        if ((s.x.how[k] & h_rw) && (s.ino[i].writer == w_original || s.ino[i].writer >= w_run0) &&
            !s.ino[i].x_wrote) {
            state n = s;
            --n.x.left;
            n.ino[i].x_wrote = 1;
            label.clear();
            note(say, "X: writes into #%d", i);
            emit(n, false, label);
        }
    }
}

// The steps from the first state to state `target`, found again with their labels, the files
// named by the order they were made in.
std::string trace_of(const world& w, const state_store<state>& store, std::uint32_t target)
{
    const std::vector<std::uint32_t> path = store.path_to(target);
    state raw = store.at(path[0]);
    int serial[slots];
    int made = 0;
    for (int i = 0; i < slots; ++i)
        serial[i] = raw.ino[i].live ? made++ : -1;
    std::string out = "    start\n" + w.summary(raw, serial) + "\n";
    for (std::size_t k = 1; k < path.size(); ++k) {
        bool found = false;
        w.successors(
            raw,
            [&](const state& next, bool, const std::string& label) {
                if (found) return;
                state c = next;
                w.settle(c);
                w.canon(c);
                if (std::memcmp(&c, &store.at(path[k]), sizeof c) != 0) return;
                found = true;
                for (int i = 0; i < slots; ++i)
                    if (next.ino[i].live && !raw.ino[i].live) serial[i] = made++;
                // The files of the label by their names.
                std::string text;
                for (std::size_t j = 0; j < label.size(); ++j) {
                    if (label[j] == '#' && j + 1 < label.size() && label[j + 1] >= '0' &&
                        label[j + 1] <= '9') {
                        text += world::name_of_file(static_cast<std::uint8_t>(label[j + 1] - '0'), serial);
                        ++j;
                    } else {
                        text += label[j];
                    }
                }
                raw = next;
                w.settle(raw);
                char number[16];
                std::snprintf(number, sizeof number, "%4zu. ", k);
                out += number + text + "\n" + w.summary(raw, serial) + "\n";
            },
            true);
        if (!found) return out + "    (the trace could not be followed)\n";
    }
    return out;
}

}  // namespace

const char* name_of(variant v)
{
    switch (v) {
    case variant::none:
        return "no planted fault";
    case variant::wide_unlink:
        return "(a) a wide lock file removed without its lock";
    case variant::blind_wait:
        return "(b) the wait without the name check";
    case variant::no_compare:
        return "(c) no compare before the rename";
    case variant::register_window:
        return "(d) a window between making the lock file and registering it";
    }
    return "?";
}

result explore(const scenario& sc, const protocol& p, bool want_trace)
{
    const auto began = std::chrono::steady_clock::now();
    const world w(sc, p);
    result res;
    state_store<state> store;
    chunked<edge> progress;
    std::vector<std::uint32_t> finals;
    bool added = false;
    state first = w.initial();
    w.settle(first);
    w.canon(first);
    store.insert(first, state_store<state>::no_parent, 0, added);
    for (std::uint32_t i = 0; i < store.size(); ++i) {
        const state s = store.at(i);
        const std::string bad = w.broken(s);
        if (!bad.empty()) {
            res.property = bad;
            if (want_trace) res.trace = trace_of(w, store, i);
            break;
        }
        if (w.final(s)) {
            finals.push_back(i);
            const int n = w.successes(s);
            if (n > res.most_successes) res.most_successes = n;
            continue;
        }
        std::uint16_t via = 0;
        w.successors(
            s,
            [&](state& next, bool counts, const std::string&) {
                w.settle(next);
                w.canon(next);
                const std::uint32_t j = store.insert(next, i, via, added);
                if (counts) progress.push_back({i, j});
                ++via;
                ++res.transitions;
            },
            false);
    }
    res.states = store.size();
    if (res.property.empty()) {
        // P4: from every state, one where every run has ended is reachable by the runs' own steps
        // and X letting go of the lock file: no kill, no signal, nothing else of X's.
        const std::vector<bool> reach = reaching(store.size(), finals, progress);
        for (std::uint32_t i = 0; i < store.size(); ++i) {
            if (reach[i]) continue;
            res.property =
                "P4 (no wait without a holder): from here no state where every run has ended can be reached "
                "by the runs' own steps and X letting go of the lock file";
            if (want_trace) res.trace = trace_of(w, store, i);
            break;
        }
    }
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return res;
}

}  // namespace lock_model
