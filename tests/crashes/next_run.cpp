// The next run after a power cut, natively and in DOSBox.
#include "next_run.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "base/paths.h"
#include "dos_batch.h"
#include "fixture.h"
#include "host/backup.h"
#include "recorders.h"

namespace crashes {

namespace {

// Names match here without regard to case, since DOS upper-cases them while the native file system
// may keep another spelling.
bool same_name(const std::string& a, const std::string& b)
{
    // Equal lengths first, so that b[i] below stays within b.
    if (a.size() != b.size()) return false;
    // The casts matter: toupper is undefined for a negative char, which a byte above 127 can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The files written into `dir`, the drivers dated.
void put(const next_change& c, const directory& files, const std::string& dir)
{
    for (const auto& [name, content] : files)
        fixture::write_file(dir + "/" + name, content);
    // Dates go on after all the writing, because a write would set the file's time anew. A driver
    // that the state lacks is passed over, as a crash may have left it without a name.
    for (const sets::driver& w : c.dated) {
        const std::string n = drv_name(w);
        if (files.count(n)) fixture::set_dos_mtime(dir + "/" + n, w.entry.date, w.entry.time);
    }
}

// A directory of its own, removed with what it holds (for the threads of DOSBox runs, which the
// fixture's temporary directories do not serve).
class scratch_dir {
public:
    scratch_dir()
    {
        // mkdtemp writes the unique letters over the six X's in place, so it needs a writable
        // string, and path_ is taken only once that has succeeded.
        std::string pattern = (std::filesystem::temp_directory_path() / "vordant-crash-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~scratch_dir()
    {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same directory a second time, perhaps while the first is still in
    // use.
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The statuses a run can give, each told by an exact test of the ERRORLEVEL.
constexpr int statuses[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 255};

// The batch lines of one run, its output sent to D: under the tag: for K0 they enter C:\K0 and
// print to D:\K0.OUT, where outcome_in looks for it.
std::string run_line(const next_change& c, const std::string& dir, const std::string& tag)
{
    std::string bat = "CD \\" + dir + "\r\nE:\\VORDANT.EXE";
    for (const std::string& a : c.args)
        bat += " " + a;
    bat += " < D:\\IN.TXT > D:\\" + tag + ".OUT\r\n";
    return bat + fixture::errorlevel_lines(tag, statuses);
}

// Reads back what the batch left for one tag. Without an .RC file the status stays -1, which no
// DOS run can give; atoi stops at the line end after the number.
outcome outcome_in(const scratch_dir& scratch, const scratch_dir& root, const std::string& tag)
{
    outcome o;
    if (fixture::exists(scratch / (tag + ".RC"))) {
        const bytes b = fixture::read_file(scratch / (tag + ".RC"));
        o.status = std::atoi(std::string(b.begin(), b.end()).c_str());
    }
    if (fixture::exists(scratch / (tag + ".OUT"))) {
        const bytes b = fixture::read_file(scratch / (tag + ".OUT"));
        o.out.assign(b.begin(), b.end());
    }
    o.files = read_directory(root / tag);
    return o;
}

}  // namespace

met meet_natively(const next_change& c, const directory& state, bool recovers)
{
    fixture::temp_dir d;
    put(c, state, d.path());
    if (recovers) {
        std::string temp = vordant::temp_path("", "");
        // The state's own spelling of the temporary file wins, because a recorded DOS name is in
        // upper case and a case-sensitive file system would not find it otherwise.
        for (const auto& kv : state)
            if (same_name(kv.first, temp)) temp = kv.first;
        host::backup::recover(d / sets::S, d / temp);
    }
    met m;
    // Read before the change runs, since the change works in this same directory. Without
    // `recovers` this is the state just as put wrote it.
    m.recovered = read_directory(d.path());
    const fixture::result r = fixture::run(c.args, fixture::in(d.path(), c.input));
    m.next = {r.status, r.out, read_directory(d.path())};
    return m;
}

// Uses the same setup as meet_natively but no recovery, so the two outcomes can be compared.
outcome run_natively(const next_change& c, const directory& clean)
{
    fixture::temp_dir d;
    put(c, clean, d.path());
    const fixture::result r = fixture::run(c.args, fixture::in(d.path(), c.input));
    return {r.status, r.out, read_directory(d.path())};
}

// One batch serves every run, as S0, S1 and so on for the states and K0, K1 for the clean
// directories, so found[i] belongs to states[i] and done[i] to clean[i].
void meet_in_dosbox(const std::string& dos_dir, const next_change& c, const std::vector<directory>& states,
                    std::vector<met>& found, const std::vector<directory>& clean, std::vector<outcome>& done)
{
    // Both must outlive the DOSBox run and the reading back: root becomes C:, with the directories
    // changed, and scratch D:, with input, output and copies.
    scratch_dir root, scratch;
    fixture::write_file(scratch / "IN.TXT", c.input);
    std::string bat = "@ECHO OFF\r\nC:\r\n";
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string tag = "S" + std::to_string(i);
        fixture::make_dir(root / tag);
        put(c, states[i], root / tag);
        // The check makes the set file whole first, and changes nothing; what it leaves is
        // kept, then the change runs.
        bat += "CD \\" + tag + "\r\nE:\\VORDANT.EXE " + sets::S + " /C > NUL\r\nMD D:\\" + tag +
               "\r\nCOPY *.* D:\\" + tag + " > NUL\r\n";
        bat += run_line(c, tag, tag);
    }
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const std::string tag = "K" + std::to_string(i);
        fixture::make_dir(root / tag);
        put(c, clean[i], root / tag);
        // No check and no copy here: a clean directory has nothing to recover, and only its
        // outcome is read.
        bat += run_line(c, tag, tag);
    }
    // EXIT closes DOSBox; without it the command would wait until the timeout ends it.
    fixture::write_file(scratch / "RUN.BAT", bat + "EXIT\r\n");
    fixture::write_file(scratch / "DOSBOX.CNF", std::string("[cpu]\ncycles=max\n"));
    // The dummy SDL drivers let it run without screen or sound. Single quotes are for the shell,
    // the double ones within them for DOSBox's mount.
    const std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 1800 dosbox -noconsole -conf '" +
        (scratch / "DOSBOX.CNF") + "' -c 'mount c \"" + root.path() + "\"' -c 'mount d \"" + scratch.path() +
        "\"' -c 'mount e \"" + dos_dir + "\"' -c 'D:\\RUN.BAT' >/dev/null 2>&1";
    // A failure, the timeout's included, is only printed; the loops below still read what the
    // batch left.
    if (std::system(command.c_str()) != 0) std::printf("dosbox failed\n");
    found.clear();
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string tag = "S" + std::to_string(i);
        met m;
        m.recovered = read_directory(scratch / tag);
        m.next = outcome_in(scratch, root, tag);
        found.push_back(std::move(m));
    }
    done.clear();
    for (std::size_t i = 0; i < clean.size(); ++i)
        done.push_back(outcome_in(scratch, root, "K" + std::to_string(i)));
}

}  // namespace crashes
