// Runs the search, the removal and the updates on one input, and checks each result and the
// file it leaves against a model of the set file format written apart from the program.
#include "fuzz_one.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "base/ascii.h"
#include "host/directory_lock.h"
#include "host/far_memory.h"
#include "images/families.h"
#include "images/images.h"
#include "rewrite/library.h"
#include "rewrite/operations.h"
#include "setbuild.h"
#include "setfile/driver_file.h"
#include "setfile/extract.h"
#include "setfile/integrity.h"
#include "setfile/records.h"
#include "setfile/search.h"

namespace fuzzing {
namespace {

using setbuild::bytes;
using setbuild::driver;
using vordant::LIBRARY_HEADER;

// The process is asked anew on each call: a stored number would be copied by a fork, and the child
// could no longer be told from its parent.
long this_process()
{
#ifdef _WIN32
    return ::_getpid();
#else
    return ::getpid();
#endif
}

// Makes a directory of a name that no other process has taken, `prefix` and eight random hex
// digits, inside `base`: empty when none can be made.
std::string make_unique_dir(const std::filesystem::path& base, const std::string& prefix)
{
    std::random_device bits;
    for (int tries = 0; tries < 100; ++tries) {
        char name[16];
        std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(bits()));
        const std::filesystem::path p = base / (prefix + name);
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) {
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, ec);
            return p.string();
        }
        if (ec && ec != std::errc::file_exists) return {};
    }
    return {};
}

// The files of a process's runs go in a directory of its own, inside the root of the fuzzing run
// it belongs to: VORDANT_FUZZ_DIR when the run names one (make fuzz, a test), made and removed by
// the run; otherwise a root that the process makes for itself and removes as it exits. So a
// process removes only what it or its run made, and two runs on one machine never meet. A process
// forked from one that has a directory makes its own in the same root. A process's directory goes
// as it exits; that of one that was killed goes with the next process that starts in its root:
// each holds a lock on a file in its directory, which the system lets go however the process ends,
// so a directory whose lock can be taken has no owner. (Never a guess by process id: a Windows
// process under Wine has an id of its Wine server's numbering, which no native process shares.)
class scratch {
public:
    scratch() = default;
    ~scratch() { clean_up(); }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
    const std::string& dir()
    {
        if (owner_ != this_process()) make();
        return dir_;
    }
    const std::string& root() const { return root_; }
    void clean_up()
    {
        std::error_code ec;
        if (owner_ == this_process() && !dir_.empty()) std::filesystem::remove_all(dir_, ec);
        if (root_owner_ == this_process() && !root_.empty()) std::filesystem::remove_all(root_, ec);
#ifndef _WIN32
        if (lock_ >= 0 && owner_ == this_process()) ::close(lock_);
        lock_ = -1;
#endif
        dir_.clear();
        owner_ = 0;
        if (root_owner_ == this_process()) {
            root_.clear();
            root_owner_ = 0;
        }
    }

private:
    void make()
    {
        const char* given = std::getenv("VORDANT_FUZZ_DIR");
        if (given && *given) {
            root_ = given;
            root_owner_ = 0;
        } else if (root_.empty() || root_owner_ == 0) {  // none, or one that was named before
            std::error_code ec;
            const std::filesystem::path base = std::filesystem::exists("/dev/shm", ec)
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path(ec);
            root_ = make_unique_dir(base, "vordant-fuzzing-");
            root_owner_ = this_process();
        }
        owner_ = this_process();
#ifndef _WIN32
        lock_ = -1;  // one inherited from the process forked from is not ours
        sweep();
#endif
        dir_ = root_.empty() ? std::string() : make_unique_dir(root_, "p-");
        if (dir_.empty()) {
            std::fprintf(stderr, "fuzz: cannot make a directory for the runs in %s\n",
                         root_.empty() ? "/dev/shm or the temporary directory" : root_.c_str());
            std::abort();
        }
#ifndef _WIN32
        take_lock();
#endif
    }

#ifndef _WIN32
    // The lock file is locked under another name and then renamed into place, so a lock file that
    // stands under its own name is one whose owner has held it.
    void take_lock()
    {
        if (dir_.empty()) return;
        const std::string fresh = dir_ + "/lock.new";
        lock_ = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_ < 0) return;
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(lock_, F_SETLK, &whole) == 0) ::rename(fresh.c_str(), (dir_ + "/lock").c_str());
    }

    // Removes the directories in the root whose owner has gone: those whose lock this process can
    // take. (A record lock is the process's own: a process forked from the owner does not hold it.)
    void sweep()
    {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(root_, ec)) {
            const std::string n = e.path().filename().string();
            if (n.rfind("p-", 0) != 0) continue;
            const int fd = ::open((e.path() / "lock").c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) continue;
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (::fcntl(fd, F_SETLK, &whole) == 0) {
                std::error_code gone;
                std::filesystem::remove_all(e.path(), gone);
            }
            ::close(fd);
        }
    }

    int lock_ = -1;
#endif
    std::string root_;
    long root_owner_ = 0;
    std::string dir_;
    // The process that made dir_, or 0 while there is none.
    long owner_ = 0;
};

scratch& work()
{
    // Made on first use and destroyed at a normal exit, which removes the directory.
    static scratch s;
    return s;
}

const std::string& work_dir() { return work().dir(); }

void save(const std::string& path, const bytes& b)
{
    // Truncation matters because the same path is written again and again: without it a shorter
    // input would keep the tail of a longer one. The stream closes on return, so the next reader
    // sees all the bytes.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bytes load(const std::string& path)
{
    // A file that cannot be opened reads as no bytes, so a lost set file shows up as a difference
    // from any model that is not empty.
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool is_name(const LIBRARY_HEADER& e, const char* name)
{
    // Exactly 8 bytes are compared on both sides, so the name must be passed padded with spaces to
    // 8 characters.
    return ascii::same_ignoring_case(std::string_view(e.shortname.data(), 8), std::string_view(name, 8));
}

// What an operation should give: its result, and the set file when it rewrites it.
struct outcome_model {
    // 1 is a rewritten file and 0 a failure. -1 is a check that found no manager or could not read
    // the file, -2 a manager found by the check or kept by an update, and -3 a manager of the
    // other family. fuzz_one turns the program's outcomes into the same numbers.
    int result;
    std::optional<bytes> file;  // nothing: unchanged
    std::uint16_t oldversion = 0;
};

// The model. `op` is -1 check, -2 removal, 0 to 2 update for that release.
outcome_model model(const bytes& in, int op)
{
    // A check does not tell a bad file from one without a manager: both are -1.
    const outcome_model failed{op == -1 ? -1 : 0, std::nullopt};
    std::uint16_t ver = 0;
    std::int16_t count = 0;
    if (in.size() < 2) return failed;
    std::memcpy(&ver, in.data(), 2);
    if (ver != 0x0100 || in.size() < 4) return failed;
    std::memcpy(&count, in.data() + 2, 2);
    // The count is signed, so the bytes FF FF are -1 and fail here rather than asking for 65535
    // entries.
    if (count < 0 || count > 818) return failed;
    std::vector<driver> stay;
    bool found = false;
    std::uint16_t oldv = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 4 + 80 * static_cast<std::size_t>(i);
        // Tested entry by entry, not once for the whole directory, because an earlier entry may
        // settle the result first. With a count of 3 in a file of 164 bytes, two entries fit (4 +
        // 2 * 80): a check still finds a manager in either, and fails only on reaching the third.
        if (at + 80 > in.size()) return failed;
        driver d;
        std::memcpy(&d.entry, in.data() + at, 80);
        const bool q = is_name(d.entry, "QUILDOR "), p = is_name(d.entry, "PELLDOR ");
        if (op == -1 && (q || p)) return {-2, std::nullopt, d.entry.dh.quildor_version};
        // Release 2 belongs to PELLDOR, 0 and 1 to QUILDOR. A manager of the other family ends the
        // update at once, even if one of the right family came before it.
        if (op >= 0 && ((op == 2 && q) || (op != 2 && p))) return {-3, std::nullopt};
        // The removal drops the managers of both families, an update only those of its own. With
        // several of them, the version kept is the last one's.
        if ((op == -2 && (q || p)) || (op >= 0 && (op == 2 ? p : q))) {
            found = true;
            oldv = d.entry.dh.quildor_version;
            continue;
        }
        stay.push_back(d);
    }
    // A removal with nothing to remove counts as a failure and leaves the file alone. An update
    // goes on without a manager, and then adds one.
    if (op == -1 || (op == -2 && !found)) return failed;
    // Only the bodies that stay are looked at, so a dropped manager whose body lies outside the
    // file does not stop the rewrite.
    for (driver& d : stay) {
        const std::int64_t addr = d.entry.drvaddr;
        const std::size_t len = vordant::body_length(d.entry);
        // A body is read with one seek and one read: an empty one may stand anywhere.
        if (addr < 0 || (len > 0 && static_cast<std::size_t>(addr) + len > in.size())) return failed;
        if (len > 0) d.body.assign(in.begin() + addr, in.begin() + addr + static_cast<std::ptrdiff_t>(len));
    }
    if (op >= 0) {
        const std::uint8_t* image = op == 2 ? vordant::pelldor_image.data() : vordant::quildor_image.data();
        const driver carried = setbuild::from_image(image, op == 2 ? "PELLDOR" : "QUILDOR", 0x12E6, 0x5B94);
        // An equal version is kept as well as a newer one. This comes after the bodies are
        // checked, so a file with an unreadable body gives 0 here, not -2.
        if (carried.entry.dh.quildor_version <= oldv) return {-2, std::nullopt, oldv};
        // The new manager goes last, wherever the old one stood.
        stay.push_back(carried);
    }
    return {1, setbuild::build_set(stay), oldv};
}

// The listing's findings, as the model of the format gives them: written apart from the check, in
// the plainest way (a map of the bytes held, every earlier body looked at for overlaps).
std::vector<vordant::finding> model_findings(const bytes& in, std::int64_t& free_bytes)
{
    using vordant::finding;
    // The order of the pushes is part of the model, as check_listing compares the findings one by
    // one: the header, then each entry in turn, then the overlaps, then the managers.
    std::vector<finding> out;
    const std::int64_t length = static_cast<std::int64_t>(in.size());
    std::vector<bool> held(in.size(), false);
    std::uint16_t ver = 0;
    std::int16_t count = 0;
    if (in.size() < 2) out.push_back(finding::no_version());
    if (in.size() >= 2) {
        std::memcpy(&ver, in.data(), 2);
        // Unlike in the model of the operations, a wrong version does not end the work: the count
        // and the directory are still examined.
        if (ver != 0x0100) out.push_back(finding::wrong_version(ver));
    }
    std::int32_t present = 0;
    if (in.size() < 4) {
        out.push_back(finding::no_count());
    } else {
        std::memcpy(&count, in.data() + 2, 2);
        if (count < 0 || count > 818) {
            out.push_back(finding::bad_count(count));
        } else {
            // Only whole entries count. With 200 bytes and a count of 3, (200 - 4) / 80 gives 2,
            // so the finding is 2 present of 3, and the last 36 bytes are free unless a body
            // covers them.
            present = std::min<std::int32_t>(count, static_cast<std::int32_t>((in.size() - 4) / 80));
            if (present < count) out.push_back(finding::cut_short(present, count));
        }
    }
    // A field that is cut short holds nothing: a file of 3 bytes has 2 held by the version and 1
    // free.
    const std::size_t head =
        std::min<std::size_t>(in.size(), (in.size() >= 2 ? 2 : 0) + (in.size() >= 4 ? 2 : 0) +
                                             80 * static_cast<std::size_t>(present));
    for (std::size_t i = 0; i < head; ++i)
        held[i] = true;
    struct span {
        // The end is one past the last byte, and may lie beyond the end of the file.
        std::int64_t start, end;
        std::int32_t entry;
    };
    std::vector<span> spans;
    std::vector<std::int32_t> managers;
    for (std::int32_t i = 0; i < present; ++i) {
        LIBRARY_HEADER e;
        std::memcpy(&e, in.data() + 4 + 80 * static_cast<std::size_t>(i), 80);
        // The length wraps to 16 bits: a drvsize of 60 gives -4, which becomes 65532. Such an
        // entry is reported as too small and, unless the file is long enough, as having its body
        // outside it too.
        const std::int64_t len = static_cast<std::uint16_t>(e.dh.drvsize - 64);
        if (e.drvaddr < 0) out.push_back(finding::negative_addr(i, e.drvaddr));
        if (e.dh.drvsize < 64)
            out.push_back(finding::small_drvsize(i, e.dh.drvsize, static_cast<std::uint16_t>(len)));
        if (e.drvaddr >= 0 && len > 0) {
            if (e.drvaddr + len > length)
                out.push_back(finding::body_outside(i, e.drvaddr, e.drvaddr + len, false));
            // The whole span is kept even past the end of the file, so two bodies can overlap out
            // there, while the marking below stops at the last byte.
            spans.push_back({e.drvaddr, e.drvaddr + len, i});
            for (std::int64_t b = e.drvaddr; b < e.drvaddr + len && b < length; ++b)
                held[static_cast<std::size_t>(b)] = true;
        }
        if (is_name(e, "QUILDOR ") || is_name(e, "PELLDOR ")) managers.push_back(i);
    }
    // Stable, so that bodies with the same start stay in directory order and the overlap names the
    // earlier entry first.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const span& a, const span& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        // The neighbour just before is not enough: with bodies at 100-500, 150-200 and 300-400,
        // the third is clear of the second but inside the first. On equal ends the first one is
        // kept.
        std::size_t furthest = 0;  // of the bodies before, the first that reaches furthest
        for (std::size_t j = 1; j < i; ++j)
            if (spans[j].end > spans[furthest].end) furthest = j;
        // Bodies that only touch, one starting where the other ends, do not overlap.
        if (spans[i].start < spans[furthest].end)
            out.push_back(finding::overlap(spans[furthest].entry, spans[i].entry));
    }
    // One finding for the whole file, with the number of managers and the first two of them.
    if (managers.size() > 1)
        out.push_back(
            finding::many_managers(static_cast<std::int32_t>(managers.size()), managers[0], managers[1]));
    // A byte claimed by several bodies is marked once, so overlaps do not distort the number.
    free_bytes = std::count(held.begin(), held.end(), false);
    return out;
}

// The listing's own read of the file, then its check, against the model.
std::string check_listing(const bytes& in, const std::string& path)
{
    vordant::set_file file;
    if (!file.open(path, {vordant::purpose::look})) return "listing: cannot read";
    const vordant::directory_view v = file.view();
    host::far_array<vordant::body_span> spans;
    if (v.present > 0 && !spans.allocate(static_cast<std::size_t>(v.present))) return "listing: no memory";
    struct kept final : vordant::finding_events {
        void found(const vordant::finding& f) override { all.push_back(f); }
        std::vector<vordant::finding> all;
    } findings;
    const std::int64_t free_bytes = vordant::inspect(v, spans, findings);
    const std::vector<vordant::finding>& got = findings.all;
    std::int64_t want_free = 0;
    const std::vector<vordant::finding> want = model_findings(in, want_free);
    if (got.size() != want.size())
        return "listing: " + std::to_string(got.size()) + " findings, expected " +
               std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const vordant::finding &a = got[i], &b = want[i];
        if (!(a == b)) return "listing: finding " + std::to_string(i) + " differs";
    }
    if (free_bytes != want_free)
        return "listing: " + std::to_string(free_bytes) + " free bytes, expected " +
               std::to_string(want_free);
    return {};
}

// The entries of a set file as the model reads it: false when it is unfit to be rewritten by the
// librarian (its header, its count, its directory, or a body that a rewrite could not read).
bool model_entries(const bytes& in, std::vector<driver>& out)
{
    std::uint16_t ver = 0;
    std::int16_t count = 0;
    if (in.size() < 4) return false;
    std::memcpy(&ver, in.data(), 2);
    std::memcpy(&count, in.data() + 2, 2);
    // Stricter than the model of the manager's operations: the whole directory must be there
    // before any entry is read.
    if (ver != 0x0100 || count < 0 || count > 818 || in.size() < 4 + 80 * static_cast<std::size_t>(count))
        return false;
    for (int i = 0; i < count; ++i) {
        driver d;
        std::memcpy(&d.entry, in.data() + 4 + 80 * static_cast<std::size_t>(i), 80);
        const std::int64_t addr = d.entry.drvaddr;
        const std::size_t len = vordant::body_length(d.entry);
        // The sign is tested before the cast, which would turn a negative address into a huge one.
        // On a refusal the list may already hold earlier entries; the caller drops it then.
        if (addr < 0 || d.entry.dh.drvsize < 64 ||
            (len > 0 && static_cast<std::size_t>(addr) + len > in.size()))
            return false;
        d.body.assign(in.begin() + addr, in.begin() + addr + static_cast<std::ptrdiff_t>(len));
        out.push_back(d);
    }
    return true;
}

// True when every entry's name and date survive a trip through a driver file: a name that is its
// file's own (upper case, no character made safe), none twice, one manager at most, a valid date.
bool survives_the_trip(const std::vector<driver>& entries)
{
    std::set<std::string> names;
    int managers = 0;
    for (const driver& d : entries) {
        bool safe = false;
        const std::string file = vordant::drv_file_name(d.entry.shortname, safe);
        // The name goes to a file name and back, and must return as the same 8 bytes.
        std::array<char, 8> back{};
        if (safe || !vordant::short_name(file, vordant::short_name_from::file_name, back) ||
            back != d.entry.shortname)
            return false;
        // Two entries with one file name would meet in the same driver file during extraction.
        if (!names.insert(file).second) return false;
        if (vordant::family_named(d.entry.shortname) && ++managers > 1) return false;
        // The packed DOS form: 7 bits of years since 1980, 4 of month and 5 of day, then 5 of
        // hour, 6 of minute and 5 of two-second steps, where 29 stands for 58 seconds.
        const unsigned month = (d.entry.date >> 5) & 15, day = d.entry.date & 31, hour = d.entry.time >> 11,
                       minute = (d.entry.time >> 5) & 63, second2 = d.entry.time & 31;
        static const unsigned days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month is tested before it indexes the table.
        if (month < 1 || month > 12 || day < 1 || day > days[month - 1] || hour > 23 || minute > 59 ||
            second2 > 29)
            return false;
        // The table allows 29 days in February for every year. A year field of 3 is 1983, which 4
        // does not divide, so day 29 is refused there.
        if (month == 2 && day == 29 && ((d.entry.date >> 9) + 1980) % 4 != 0) return false;
    }
    return true;
}

// What extraction tells: nothing is asked of it here.
struct quiet_log final : vordant::extraction_log {
    // Writing a driver is what is expected. The other three calls mean trouble, since the
    // extraction goes into an empty directory from a set that has already been found fit.
    void written(const LIBRARY_HEADER&, const std::string&, bool) override {}
    void exists(const LIBRARY_HEADER&, const std::string&) override { trouble = true; }
    void unsound(const LIBRARY_HEADER&, const vordant::finding&) override { trouble = true; }
    void failed(const LIBRARY_HEADER&, const vordant::failure&) override { trouble = true; }
    bool trouble = false;
};

// The librarian on one input: a delete of the first entry's name and an add of a driver file of
// our own, each against the model; then the set file the add made, through driver files and back.
std::string check_library(const bytes& in, const std::string& lname)
{
    std::vector<driver> entries;
    const bool fit = model_entries(in, entries);
    {
        save(lname, in);
        // Opened as a library run opens it, whole: refused as unfit where the model finds it unfit.
        vordant::set_file listed;
        host::directory_lock lock;
        const bool opened = listed.open(lname, {vordant::purpose::change, &lock, 0, false, true});
        const vordant::failure& f = listed.failed();
        const bool unfit =
            f.what == vordant::failure::step::check && f.met != vordant::failure::detail::no_memory;
        if ((opened || unfit) && opened != fit) return "library: fitness differs from the model";
        if (!fit) return {};
    }
    vordant::places at = vordant::locate_places(lname);
    vordant::locate_temporary(at);
    if (!entries.empty()) {
        const std::array<char, 8> name = entries[0].entry.shortname;
        vordant::entry_selection chosen;
        chosen.add_name(name);
        host::directory_lock lock;
        if (vordant::delete_drivers(lname, lock, chosen).what != vordant::outcome::done)
            return "library: the delete failed";
        std::vector<driver> stay;
        for (const driver& d : entries)
            if (!ascii::same_ignoring_case(std::string_view(d.entry.shortname.data(), 8),
                                           std::string_view(name.data(), 8)))
                stay.push_back(d);
        if (load(lname) != setbuild::build_set(stay)) return "library: the delete gave a wrong set file";
        save(lname, in);
    }
    // A driver of our own: in the place of the first entry of its name, or appended.
    const driver own = setbuild::make_driver("FUZZ", 123, 5);
    const std::string drv = work_dir() + "/FUZZ.DRV";
    save(drv, [&] {
        bytes b(64 + own.body.size());
        std::memcpy(b.data(), &own.entry.dh, 64);
        std::copy(own.body.begin(), own.body.end(), b.begin() + 64);
        return b;
    }());
    std::vector<vordant::driver_file> files(1);
    if (vordant::read_driver_file(drv, at, files[0]) != vordant::driver_check::ok)
        return "library: our driver file";
    driver added = own;
    added.entry.date = files[0].date;
    added.entry.time = files[0].time;
    std::vector<driver> want;
    bool placed = false;
    for (const driver& d : entries) {
        const bool same =
            ascii::same_ignoring_case(std::string_view(d.entry.shortname.data(), 8), "FUZZ    ");
        if (same && placed) continue;
        want.push_back(same ? added : d);
        placed = placed || same;
    }
    if (!placed) want.push_back(added);
    vordant::outcome r = vordant::outcome::failed;
    {
        host::directory_lock lock;
        r = vordant::add_drivers(lname, lock, files).what;
    }
    if (want.size() > 818)
        return r == vordant::outcome::too_many ? std::string() : "library: 819 entries taken";
    if (r != vordant::outcome::done || load(lname) != setbuild::build_set(want))
        return "library: the add gave a wrong set file";
    if (!survives_the_trip(want)) return {};

    // Every driver out, then into a new set file in directory order: the same bytes.
    const std::string out = work_dir() + "/out/";
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    vordant::set_file listed;
    if (!listed.open(lname, {vordant::purpose::look})) return "library: cannot list";
    quiet_log log;
    vordant::entry_selection every;
    if (vordant::extract_drivers(listed, out, every, log).what != vordant::outcome::done || log.trouble)
        return "library: extraction failed";
    std::vector<vordant::driver_file> back(want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        bool safe = false;
        if (vordant::read_driver_file(out + vordant::drv_file_name(want[i].entry.shortname, safe), at,
                                      back[i]) != vordant::driver_check::ok)
            return "library: an extracted driver file does not read back";
    }
    {
        host::directory_lock lock;
        if (vordant::add_drivers(out + "TRIP.SET", lock, back).what != vordant::outcome::done)
            return "library: the trip's add failed";
    }
    if (load(out + "TRIP.SET") != load(lname)) return "library: the round trip gives other bytes";
    return {};
}

}  // namespace

std::string fuzz_one(const std::uint8_t* data, std::size_t size)
{
    using vordant::outcome;
    const bytes input(data, data + size);
    const std::string lname = work_dir() + "/MAIN.SET";
    const std::string temp = work_dir() + "/__temp__._$_";
    for (int op : {-1, -2, 0, 1, 2}) {
        save(lname, input);
        int result;
        std::uint16_t version = 0;
        if (op == -1) {
            vordant::set_file set;
            vordant::manager_result found;
            if (set.open(lname, {vordant::purpose::check, nullptr, 1}))
                found = vordant::find_manager(set, set.at(), {vordant::search_for::kind::check}, nullptr);
            result = found.what == outcome::found ? -2 : -1;
            version = found.version;
        } else if (op == -2) {
            host::directory_lock lock;
            result = vordant::remove_managers(lname, lock, nullptr).what == outcome::done ? 1 : 0;
        } else {
            host::directory_lock lock;
            const vordant::manager_result m =
                vordant::update_manager(lname, lock, static_cast<vordant::release>(op));
            const outcome o = m.what;
            version = m.version;
            result = o == outcome::done ? 1 : o == outcome::kept ? -2 : o == outcome::other_family ? -3 : 0;
        }
        const outcome_model want = model(input, op);
        const bytes after = load(lname);
        const std::string what = "operation " + std::to_string(op) + ": ";
        if (result != want.result)
            return what + "result " + std::to_string(result) + ", expected " + std::to_string(want.result);
        if (after != (want.file ? *want.file : input)) return what + "wrong set file";
        if ((op == -1 && result == -2) && version != want.oldversion) return what + "wrong version";
        if (std::filesystem::exists(temp)) return what + "temporary file left behind";
        if (want.file && !setbuild::parse_set(after)) return what + "the new set file does not read back";
    }
    save(lname, input);
    const std::string listing = check_listing(input, lname);
    return listing.empty() ? check_library(input, lname) : listing;
}

// An abort runs no destructors of static objects, so the caller has to call this before one.
void clean_up() { work().clean_up(); }

std::string scratch_root()
{
    work().dir();
    return work().root();
}

}  // namespace fuzzing
