// make bench: the program's rewrites and check against the cost of copying the set file's
// bytes durably and of starting a static program that does nothing, its extractions against ar x
// with a flush of the file system, with peak memory and system call counts. Usage: bench VORDANT
// MKSET NOOP WORKDIR
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One timed run. An rss_kb of 0 means memory was not measured: the yardsticks timed by their own
// clock set it so, and the report prints no memory for them.
struct sample {
    double ms;
    long rss_kb;
};

// Runs a program with its output thrown away; its wall time and peak resident memory.
sample run(const std::vector<std::string>& argv, const std::string& cwd)
{
    // The clock starts before the fork, so a run's time includes making the process, loading the
    // program and its exit, for the empty program as much as for the one measured.
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Opened for both reading and writing because the one descriptor stands in for standard
        // input as well as for output and errors.
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        // Only the child changes directory, so the bench keeps its own. _exit leaves without
        // flushing the stdio buffers the child inherited, which would otherwise print the parent's
        // pending text twice.
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        // The pointers borrow the strings of argv, which stay alive until exec replaces the
        // process; exec needs the list to end in a null pointer.
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int st = 0;
    // wait4 reports the usage of this one child. getrusage for children would give the highest
    // peak of all those waited for so far, so one big run would hide the later ones. Linux gives
    // ru_maxrss in KB.
    rusage ru{};
    ::wait4(pid, &st, 0, &ru);
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), ru.ru_maxrss};
}

// Works on a directory too, which can be opened only for reading; flushing it makes new or renamed
// entries in it durable. A path that does not open is passed over silently.
void sync_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A fresh, durable copy of the set file to work on.
void fresh_copy(const std::string& master, const std::string& path)
{
    // Replaces whatever the last run left under this name. A failed copy throws, and nothing here
    // catches it, so the bench ends.
    fs::copy_file(master, path, fs::copy_options::overwrite_existing);
    // Without this flush the copy's unwritten pages could still be going to disk during the timed
    // run that follows, and be charged to it.
    sync_file(path);
    sync_file(fs::path(path).parent_path().string());
}

// The zero defaults carry meaning: a check's row has an empty pattern, and the table reads its
// median of 0 as no such yardstick.
struct stats {
    double median = 0, lo = 0, hi = 0;
    long rss_kb = 0;
};

// Takes its own copy because it sorts it. The list must not be empty, since the middle, first and
// last elements are read without a test.
stats summarise(std::vector<sample> s)
{
    std::sort(s.begin(), s.end(), [](const sample& a, const sample& b) { return a.ms < b.ms; });
    stats r;
    // With 11 samples this is index 5, with five runs on either side. An even count takes the
    // upper of the two middle ones: 44 samples give index 22.
    r.median = s[s.size() / 2].ms;
    r.lo = s.front().ms;
    r.hi = s.back().ms;
    // Memory is the highest peak of all the kept runs, not that of the median run.
    for (const sample& x : s)
        r.rss_kb = std::max(r.rss_kb, x.rss_kb);
    return r;
}

// The first pass brings programs and files into the page cache, so it is run like the others but
// its time is dropped.
constexpr int warmups = 1;
// An odd number, so that the median is a run that really took place. It must stay above 0 for
// summarise().
constexpr int rounds = 11;

// Times `body` after `prepare`, which is not timed.
template <class Prepare, class Body>
stats measure(Prepare prepare, Body body)
{
    std::vector<sample> s;
    // Twelve passes in all: i = 0 is thrown away and i = 1 to 11 are kept.
    for (int i = 0; i < warmups + rounds; ++i) {
        prepare();
        const sample x = body();
        if (i >= warmups) s.push_back(x);
    }
    return summarise(s);
}

// The least durable replacement of a file of the same size: copy, flush, rename, flush the directory.
sample baseline_rewrite(const std::string& dir)
{
    // This clock covers dd, the rename and the directory flush together, so the time that run()
    // returns for dd alone is not used.
    const auto t0 = std::chrono::steady_clock::now();
    // conv=fsync makes dd flush NEW before it ends. The data must be on disk before the rename, or
    // a crash could leave the name pointing at an incomplete file.
    run({"dd", "if=MAIN.SET", "of=NEW", "bs=64k", "conv=fsync", "status=none"}, dir);
    // The rename swaps the new file in as one step, within one directory; the flush after it makes
    // the change of name durable.
    fs::rename(dir + "/NEW", dir + "/MAIN.SET");
    sync_file(dir);
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), 0};
}

// The same durable replacement with the set file's own write pattern: one read and one write
// of each body at the set file's body boundaries, in 64 KiB pieces only for the directory.
sample pattern_rewrite(const std::string& dir)
{
    // No process is started here, so unlike the dd baseline this time holds the file work alone.
    const auto t0 = std::chrono::steady_clock::now();
    const int in = ::open((dir + "/MAIN.SET").c_str(), O_RDONLY);
    const int out = ::open((dir + "/NEW").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    // The file opens with two 16-bit words, read in the machine's own byte order. The first is
    // copied without being looked at; the second is the number of entries.
    std::uint16_t head[2] = {0, 0};
    if (::pread(in, head, 4, 0) == 4 && ::pwrite(out, head, 4, 0) == 4) {
        const std::size_t n = head[1];
        // Each entry takes 80 bytes, so 818 entries make a directory of 65,440 bytes, moved in one
        // read and one write.
        std::vector<char> entries(80 * n);
        ::pread(in, entries.data(), entries.size(), 4);
        ::pwrite(out, entries.data(), entries.size(), 4);
        // One byte more than the longest length a 16-bit size can give, so every body fits.
        std::vector<char> body(65536);
        // Bodies are written end to end from just after the directory: at 65,444 for 818 entries.
        off_t to = static_cast<off_t>(4 + 80 * n);
        for (std::size_t i = 0; i < n; ++i) {
            std::int32_t from = 0;
            std::uint16_t size = 0;
            // Entry i holds its body's offset as 32 bits at byte 8 and a size as 16 bits at byte
            // 16; memcpy takes them out of the char buffer without a pointer cast.
            std::memcpy(&from, entries.data() + 80 * i + 8, 4);
            std::memcpy(&size, entries.data() + 80 * i + 16, 2);
            // The size field counts 64 more than the bytes moved here: 1000 gives 936. The cast
            // brings the result back to 16 bits, so a size of 10 wraps to 65,482 and still fits
            // the buffer.
            const std::size_t len = static_cast<std::uint16_t>(size - 64);
            // The read goes to the offset in the entry, whatever the order of the bodies in the
            // source. A short read ends the loop over the bodies.
            if (::pread(in, body.data(), len, from) != static_cast<ssize_t>(len)) break;
            ::pwrite(out, body.data(), len, to);
            to += static_cast<off_t>(len);
        }
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
    fs::rename(dir + "/NEW", dir + "/MAIN.SET");
    sync_file(dir);
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(), 0};
}

// Reads and writes count both the plain and the positioned calls; total is strace's own sum over
// every kind of call.
struct syscalls {
    long total = 0;
    long reads = 0;
    long writes = 0;
};

// System calls of one run, from strace -c -f.
// An archive made by ar of the files of `files`, in the order of their names: the yardstick of an
// extraction.
void archive_of(const std::string& files, const std::string& archive)
{
    fs::remove(archive);
    std::vector<std::string> ar{"ar", "rc", archive};
    for (const auto& e : fs::directory_iterator(files))
        ar.push_back(e.path().filename().string());
    std::sort(ar.begin() + 3, ar.end());
    run(ar, files);
}

// `dir` made empty, and the directory above it (`work`) flushed, before an extraction into it.
void empty_dir(const std::string& dir, const std::string& work)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    sync_file(work);
}

// ar x of the archive into `dir`, then a flush of its file system (sync -f on the directory): the
// yardstick that gives ar's files the promise of an extraction, on the disk once it has ended.
// The two times: ar x alone, and with the flush.
std::pair<sample, sample> ar_then_flush(const std::string& archive, const std::string& dir)
{
    const sample a = run({"ar", "x", archive}, dir);
    const sample f = run({"sync", "-f", "."}, dir);
    return {a, {a.ms + f.ms, std::max(a.rss_kb, f.rss_kb)}};
}

// System calls of one run, from strace -c -f.
syscalls count_calls(const std::string& program, const std::vector<std::string>& args, const std::string& dir)
{
    // -c tallies the calls, -f follows child processes, and -o sends the table to a file, since
    // run() throws the output away. Tracing slows a program, so these runs are kept apart from the
    // timed ones.
    std::vector<std::string> argv{"strace", "-c", "-f", "-o", dir + "/strace.txt", program};
    argv.insert(argv.end(), args.begin(), args.end());
    run(argv, dir);
    syscalls c;
    std::ifstream f(dir + "/strace.txt");
    std::string line;
    while (std::getline(f, line)) {
        // The errors column is blank for most calls, so a line splits into five words or six.
        // Counting from the left for the calls and from the right for the name works for both.
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string x; in >> x;)
            w.push_back(x);
        // Shorter lines have no count to read. The heading and the dashed rules get past this, but
        // their last word matches none of the names below.
        if (w.size() < 5) continue;
        const std::string name = w.back();
        // Columns: % time, seconds, usecs/call, calls, [errors], syscall
        const long calls = std::atol(w[3].c_str());
        if (name == "total") c.total = calls;
        if (name == "read" || name == "pread64") c.reads += calls;
        if (name == "write" || name == "pwrite64") c.writes += calls;
    }
    return c;
}

// One line of the first table. base is the dd copy for a rewrite and cat for a check, and set is
// also the key into sizes.
struct row {
    std::string set, what;
    stats prog, base;
    syscalls calls;
    stats pattern;  // rewrites only
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench VORDANT MKSET NOOP WORKDIR\n");
        return 2;
    }
    const std::string vordant = fs::absolute(argv[1]).string();
    const std::string mkset = fs::absolute(argv[2]).string();
    const std::string noop = fs::absolute(argv[3]).string();
    const std::string work = fs::absolute(argv[4]).string();
    fs::create_directories(work + "/run");
    const std::string dir = work + "/run";
    const std::string set = dir + "/MAIN.SET";

    // The program's own start-up: the usage screen of an empty command line. Its reads are the
    // dynamic loader's, which every run has too.
    const stats startup = measure([] {}, [&] { return run({vordant}, dir); });
    const syscalls startup_calls = count_calls(vordant, {}, dir);
    // The program that does nothing is timed with the checks, turn about (below).
    std::vector<sample> nothing_s;

    struct set_kind {
        std::string name;
        long drivers;
    };
    const std::vector<set_kind> kinds{{"typical", 30}, {"small", 818}, {"large", 818}, {"largest", 818}};
    std::vector<row> rows;
    std::map<std::string, syscalls> update_calls;
    std::map<std::string, long> sizes;
    for (const set_kind& k : kinds) {
        const std::string master = work + "/" + k.name + ".SET";
        if (run({mkset, k.name, master}, work).ms < 0) return 1;
        sizes[k.name] = static_cast<long>(fs::file_size(master));
        // The baselines and the program's runs take turns in every round, so that the machine's
        // drift over the rounds falls on all of them alike.
        std::vector<sample> base_s, pattern_s, update_s, removal_s;
        for (int i = 0; i < warmups + rounds; ++i) {
            const auto timed = [&](std::vector<sample>& into, auto body) {
                fresh_copy(master, set);
                const sample x = body();
                if (i >= warmups) into.push_back(x);
            };
            timed(base_s, [&] { return baseline_rewrite(dir); });
            timed(update_s, [&] { return run({vordant, "MAIN.SET", "/2.0"}, dir); });
            timed(pattern_s, [&] { return pattern_rewrite(dir); });
            timed(removal_s, [&] { return run({vordant, "MAIN.SET", "/D"}, dir); });
        }
        const stats base = summarise(base_s), pattern = summarise(pattern_s);
        for (const auto& [what, sw, samples] :
             std::vector<std::tuple<std::string, std::string, std::vector<sample>>>{
                 {"update", "/2.0", update_s}, {"removal", "/D", removal_s}}) {
            fresh_copy(master, set);
            const syscalls c = count_calls(vordant, {"MAIN.SET", sw}, dir);
            if (what == "update") update_calls[k.name] = c;
            rows.push_back({k.name, what, summarise(samples), base, c, pattern});
        }
        fresh_copy(master, set);
        const stats cat = measure(
            [] {},
            [&] {
                const auto t0 = std::chrono::steady_clock::now();
                run({"cat", "MAIN.SET"}, dir);
                return sample{
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
                    0};
            });
        std::vector<sample> check_s;
        for (int i = 0; i < warmups + rounds; ++i) {
            const sample c = run({vordant, "MAIN.SET", "/C"}, dir);
            const sample n = run({noop}, dir);
            if (i < warmups) continue;
            check_s.push_back(c);
            nothing_s.push_back(n);
        }
        rows.push_back(
            {k.name, "check", summarise(check_s), cat, count_calls(vordant, {"MAIN.SET", "/C"}, dir), {}});
    }
    const stats nothing = summarise(nothing_s);

    // The librarian on the largest set: an add of one driver (in the place of the entry of its
    // name) and a delete of one entry against
    // the durable copy; the extraction of its 818 drivers against ar x of an archive of the same
    // files, each into an empty directory.
    stats lib_add, lib_delete, lib_base, extract, ar_x, ar_x_flushed;
    syscalls add_calls, delete_calls, extract_calls;
    {
        const std::string master = work + "/largest.SET";
        const std::string files = work + "/drivers";
        fs::remove_all(files);
        fs::create_directories(files);
        run({vordant, "--extract", master}, files);
        // The set holds 818 entries, the most there may be: the driver added takes an entry's place.
        fs::copy_file(files + "/DRV00400.DRV", dir + "/DRV00400.DRV", fs::copy_options::overwrite_existing);
        const std::string archive = work + "/largest.a";
        archive_of(files, archive);
        const std::string out = work + "/out";
        const auto empty_out = [&] { empty_dir(out, work); };
        std::vector<sample> base_s, add_s, delete_s, extract_s, ar_s, ar_flushed_s;
        for (int i = 0; i < warmups + rounds; ++i) {
            const auto timed = [&](std::vector<sample>& into, auto prepare, auto body) {
                prepare();
                const sample x = body();
                if (i >= warmups) into.push_back(x);
            };
            const auto copy = [&] { fresh_copy(master, set); };
            timed(base_s, copy, [&] { return baseline_rewrite(dir); });
            timed(add_s, copy, [&] { return run({vordant, "--add", "MAIN.SET", "DRV00400.DRV"}, dir); });
            timed(delete_s, copy, [&] { return run({vordant, "--delete", "MAIN.SET", "DRV00400"}, dir); });
            timed(extract_s, empty_out, [&] { return run({vordant, "--extract", master}, out); });
            empty_out();
            const auto [a, flushed] = ar_then_flush(archive, out);
            if (i >= warmups) {
                ar_s.push_back(a);
                ar_flushed_s.push_back(flushed);
            }
        }
        lib_base = summarise(base_s);
        lib_add = summarise(add_s);
        lib_delete = summarise(delete_s);
        extract = summarise(extract_s);
        ar_x = summarise(ar_s);
        ar_x_flushed = summarise(ar_flushed_s);
        fresh_copy(master, set);
        add_calls = count_calls(vordant, {"--add", "MAIN.SET", "DRV00400.DRV"}, dir);
        fresh_copy(master, set);
        delete_calls = count_calls(vordant, {"--delete", "MAIN.SET", "DRV00400"}, dir);
        empty_out();
        extract_calls = count_calls(vordant, {"--extract", master}, out);
        fs::remove_all(out);
        fs::remove(dir + "/DRV00400.DRV");
    }

    // The extraction of 818 drivers of 1 KB against ar x of an archive of the same files, where a
    // file's own cost counts the most.
    stats extract_kb, ar_x_kb, ar_x_kb_flushed;
    syscalls extract_kb_calls;
    {
        const std::string master = work + "/kilobyte.SET";
        if (run({mkset, "kilobyte", master}, work).ms < 0) return 1;
        const std::string files = work + "/drivers-kb";
        fs::remove_all(files);
        fs::create_directories(files);
        run({vordant, "--extract", master}, files);
        const std::string archive = work + "/kilobyte.a";
        archive_of(files, archive);
        const std::string out = work + "/out";
        const auto empty_out = [&] { empty_dir(out, work); };
        std::vector<sample> extract_s, ar_s, ar_flushed_s;
        for (int i = 0; i < warmups + rounds; ++i) {
            empty_out();
            const sample e = run({vordant, "--extract", master}, out);
            empty_out();
            const auto [a, flushed] = ar_then_flush(archive, out);
            if (i < warmups) continue;
            extract_s.push_back(e);
            ar_s.push_back(a);
            ar_flushed_s.push_back(flushed);
        }
        extract_kb = summarise(extract_s);
        ar_x_kb = summarise(ar_s);
        ar_x_kb_flushed = summarise(ar_flushed_s);
        empty_out();
        extract_kb_calls = count_calls(vordant, {"--extract", master}, out);
        fs::remove_all(out);
    }

    std::ostringstream md;
    char buf[512];
    md << "| set | size | run | program ms, median (min-max) | baseline ms, median (min-max) | ratio | "
          "same-writes copy ms | ratio to it | peak RSS KB (over start-up) | system calls | reads | writes "
          "|\n";
    md << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const row& r : rows) {
        char same[64] = "-", same_ratio[32] = "-";
        if (r.pattern.median > 0) {
            std::snprintf(same, sizeof same, "%.2f (%.2f-%.2f)", r.pattern.median, r.pattern.lo,
                          r.pattern.hi);
            std::snprintf(same_ratio, sizeof same_ratio, "%.3f", r.prog.median / r.pattern.median);
        }
        std::snprintf(buf, sizeof buf,
                      "| %s | %.1f MB | %s | %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %.3f | %s | %s | %ld "
                      "(%+ld) | %ld | %ld | %ld |\n",
                      r.set.c_str(), static_cast<double>(sizes[r.set]) / 1e6, r.what.c_str(), r.prog.median,
                      r.prog.lo, r.prog.hi, r.base.median, r.base.lo, r.base.hi,
                      r.prog.median / r.base.median, same, same_ratio, r.prog.rss_kb,
                      r.prog.rss_kb - startup.rss_kb, r.calls.total, r.calls.reads, r.calls.writes);
        md << buf;
    }
    std::snprintf(buf, sizeof buf,
                  "\nStart-up (empty command line): %.2f ms median, peak RSS %ld KB, %ld system calls. "
                  "A static C program that does nothing: %.2f ms median.\n",
                  startup.median, startup.rss_kb, startup_calls.total, nothing.median);
    md << buf;
    md << "\nThe librarian on the largest set (818 drivers, 53.6 MB), and the extraction of 818 drivers of 1 "
          "KB:\n\n"
          "| run | program ms, median (min-max) | baseline | baseline ms, median (min-max) | ratio | plain "
          "ar x "
          "ms, median (min-max) | ratio to it | system calls |\n"
          "|---|---|---|---|---|---|---|---|\n";
    const stats none{};
    for (const auto& [what, prog, base_name, base, plain, calls] :
         std::vector<std::tuple<std::string, stats, std::string, stats, stats, syscalls>>{
             {"--add of one driver", lib_add, "dd, durable", lib_base, none, add_calls},
             {"--delete of one entry", lib_delete, "dd, durable", lib_base, none, delete_calls},
             {"--extract of 818 drivers", extract, "ar x, then sync -f", ar_x_flushed, ar_x, extract_calls},
             {"--extract of 818 drivers of 1 KB", extract_kb, "ar x, then sync -f", ar_x_kb_flushed, ar_x_kb,
              extract_kb_calls}}) {
        char plain_ms[64] = "-", plain_ratio[32] = "-";
        if (plain.median > 0) {
            std::snprintf(plain_ms, sizeof plain_ms, "%.2f (%.2f-%.2f)", plain.median, plain.lo, plain.hi);
            std::snprintf(plain_ratio, sizeof plain_ratio, "%.3f", prog.median / plain.median);
        }
        std::snprintf(buf, sizeof buf,
                      "| %s | %.2f (%.2f-%.2f) | %s | %.2f (%.2f-%.2f) | %.3f | %s | %s | %ld |\n",
                      what.c_str(), prog.median, prog.lo, prog.hi, base_name.c_str(), base.median, base.lo,
                      base.hi, prog.median / base.median, plain_ms, plain_ratio, calls.total);
        md << buf;
    }

    // The goals.
    bool met = true;
    auto goal = [&](bool ok, const std::string& text) {
        md << "- " << (ok ? "met: " : "MISSED: ") << text << "\n";
        met = met && ok;
    };
    md << "\nGoals:\n";
    for (const row& r : rows) {
        const double ratio = r.prog.median / r.base.median;
        if (r.what != "check" && (r.set == "large" || r.set == "largest")) {
            std::snprintf(buf, sizeof buf, "%s of the %s set within 1.05 of dd (%.3f)", r.what.c_str(),
                          r.set.c_str(), ratio);
            goal(ratio <= 1.05, buf);
        } else if (r.what != "check") {
            std::snprintf(buf, sizeof buf, "%s of the %s set within 1.3 of dd (%.3f)", r.what.c_str(),
                          r.set.c_str(), ratio);
            goal(ratio <= 1.3, buf);
        } else {
            std::snprintf(buf, sizeof buf,
                          "check of the %s set within 1.3 of a static program that does nothing (%.3f)",
                          r.set.c_str(), r.prog.median / nothing.median);
            goal(r.prog.median <= 1.3 * nothing.median, buf);
        }
        std::snprintf(buf, sizeof buf, "%s of the %s set within 1.5 MB of start-up memory (%+ld KB)",
                      r.what.c_str(), r.set.c_str(), r.prog.rss_kb - startup.rss_kb);
        goal(r.prog.rss_kb - startup.rss_kb <= 1536, buf);
    }
    std::snprintf(buf, sizeof buf, "--add of one driver to the largest set within 1.05 of dd (%.3f)",
                  lib_add.median / lib_base.median);
    goal(lib_add.median <= 1.05 * lib_base.median, buf);
    std::snprintf(buf, sizeof buf, "--delete of one entry of the largest set within 1.05 of dd (%.3f)",
                  lib_delete.median / lib_base.median);
    goal(lib_delete.median <= 1.05 * lib_base.median, buf);
    // An extraction's drivers are on the disk once it has ended: its yardstick is ar x with the
    // flush that gives ar's files the same promise.
    std::snprintf(buf, sizeof buf,
                  "--extract of the largest set's 818 drivers within 1.0 of ar x then sync -f (%.3f; %.3f of "
                  "plain ar x)",
                  extract.median / ar_x_flushed.median, extract.median / ar_x.median);
    goal(extract.median <= ar_x_flushed.median, buf);
    std::snprintf(
        buf, sizeof buf,
        "--extract of 818 drivers of 1 KB within 1.0 of ar x then sync -f (%.3f; %.3f of plain ar x)",
        extract_kb.median / ar_x_kb_flushed.median, extract_kb.median / ar_x_kb.median);
    goal(extract_kb.median <= ar_x_kb_flushed.median, buf);
    const std::string text = md.str();
    std::ofstream(work + "/results.md") << text;
    std::fputs(text.c_str(), stdout);
    // A measurement, not a test: a missed goal is reported, and fails nothing.
    std::printf(met ? "\nAll goals met.\n" : "\nSome goals were missed (see above).\n");
    return 0;
}
