// make bench-dos: the MS-DOS program's rewrites and check in DOSBox at fixed cycles of 3000 (about
// a 386SX) and 20000, against a minimal copy of the set file and a program that does nothing, run
// side by side by the timer TIMEIT.EXE in the same DOSBox; then the DOS program's update of the
// largest set against the Linux program's. Usage: bench_dos DOSDIR MKSET VORDANT WORKDIR
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double UNITS_PER_MS = 1193.182;  // the timer's channel 0 counts at 1,193,182 Hz
const int cycle_counts[] = {3000, 20000};

// A measured run: its tag in the plan, the set file it starts from, its command, its status.
struct run_kind {
    std::string what;  // update, removal, check, and the yardsticks copy, directory, nothing
    std::string command;
    int status;
};

const std::vector<run_kind> kinds = {
    {"update", "VORDANT.EXE MAIN.SET /2.0", 0},
    {"removal", "VORDANT.EXE MAIN.SET /D", 255},
    {"check", "VORDANT.EXE MAIN.SET /C", 11},
    {"copy", "COPY.COM", 0},
    {"directory", "CHECK.COM", 0},
    {"nothing", "NOOP.COM", 0},
};

struct set_kind {
    std::string name, file;
    int rounds;  // the small runs are repeated more, so that their medians hold still
};

const std::vector<set_kind> sets = {{"typical", "TYPICAL.SET", 61}, {"largest", "LARGEST.SET", 5}};

bool copy_file(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The plan of one DOSBox run: every set's rounds, the order of the runs turned by one in each
// round, each run on a fresh copy of its set file; last, the update of the largest set that is
// compared with the Linux program's.
std::string plan()
{
    std::string text;
    for (const set_kind& s : sets)
        for (int round = 0; round < s.rounds; ++round)
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                const run_kind& k = kinds[(i + static_cast<std::size_t>(round)) % kinds.size()];
                text += s.name + "." + k.what + " " + s.file + " " + k.command + "\r\n";
            }
    text += "final LARGEST.SET VORDANT.EXE MAIN.SET /2.0\r\n";
    return text;
}

struct stats {
    double median = 0, mean = 0, lo = 0, hi = 0;
    int runs = 0, bad = 0;  // bad: runs whose status was not the expected one
};

// Runs the plan in DOSBox at fixed cycles; the times (ms) of each tag.
std::map<std::string, stats> measure(const std::string& dir, int cycles)
{
    std::ofstream(dir + "/DOSBOX.CNF") << "[cpu]\ncore=normal\ncycles=fixed " << cycles << "\n";
    fs::remove(dir + "/RESULTS.TXT");
    const std::string command =
        "cd '" + dir +
        "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 1800 dosbox "
        "-noconsole -conf DOSBOX.CNF -c 'mount c \"" +
        dir + "\"' -c 'c:' -c 'TIMEIT PLAN.TXT RESULTS.TXT > NUL' -c 'exit' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "dosbox failed at %d cycles\n", cycles);
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, int> bad;
    std::istringstream in(slurp(dir + "/RESULTS.TXT"));
    std::string tag;
    unsigned long units = 0, status = 0;
    while (in >> tag >> units >> status) {
        const std::string what = tag.substr(tag.find('.') + 1);
        for (const run_kind& k : kinds)
            if (k.what == what && status != static_cast<unsigned long>(k.status)) ++bad[tag];
        times[tag].push_back(static_cast<double>(units) / UNITS_PER_MS);
    }
    std::map<std::string, stats> out;
    for (auto& [t, v] : times) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (const double x : v)
            sum += x;
        out[t] = {v[v.size() / 2], sum / static_cast<double>(v.size()), v.front(),
                  v.back(),        static_cast<int>(v.size()),          bad[t]};
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_dos DOSDIR MKSET VORDANT WORKDIR\n");
        return 2;
    }
    const std::string dos = fs::absolute(argv[1]).string();
    const std::string mkset = fs::absolute(argv[2]).string();
    const std::string linux_vordant = fs::absolute(argv[3]).string();
    const std::string work = fs::absolute(argv[4]).string();
    const std::string dir = work + "/run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* program : {"VORDANT.EXE", "TIMEIT.EXE", "COPY.COM", "CHECK.COM", "NOOP.COM"})
        if (!copy_file(dos + "/" + program, dir + "/" + program)) {
            std::fprintf(stderr, "bench_dos: %s/%s is missing\n", dos.c_str(), program);
            return 1;
        }
    std::map<std::string, double> sizes;
    for (const set_kind& s : sets) {
        const std::string make = "'" + mkset + "' " + s.name + " '" + dir + "/" + s.file + "'";
        if (std::system(make.c_str()) != 0) return 1;
        sizes[s.name] = static_cast<double>(fs::file_size(dir + "/" + s.file)) / 1e6;
    }
    const std::string the_plan = plan();
    if (the_plan.size() >= 49151) {
        std::fprintf(stderr, "bench_dos: the plan has %zu bytes, more than TIMEIT.EXE takes\n",
                     the_plan.size());
        return 1;
    }
    std::ofstream(dir + "/PLAN.TXT") << the_plan;

    std::map<int, std::map<std::string, stats>> results;
    bool identical = true;
    for (const int cycles : cycle_counts) {
        results[cycles] = measure(dir, cycles);
        // The DOS program's last update against the Linux program's, on the same set file.
        const std::string linux_dir = work + "/linux";
        fs::remove_all(linux_dir);
        fs::create_directories(linux_dir);
        copy_file(dir + "/LARGEST.SET", linux_dir + "/MAIN.SET");
        const std::string update = "cd '" + linux_dir + "' && '" + linux_vordant + "' MAIN.SET /2.0";
        identical = identical && std::system(update.c_str()) == 0 && fs::exists(dir + "/MAIN.SET") &&
                    slurp(dir + "/MAIN.SET") == slurp(linux_dir + "/MAIN.SET");
    }

    std::ostringstream md;
    char buf[512];
    md << "| set | size | cycles | run | ms, median (min-max) | mean | runs | yardstick | yardstick ms, "
          "median | ratio | goal |\n";
    md << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    bool met = true;
    std::vector<std::string> goals;
    for (const set_kind& s : sets)
        for (const int cycles : cycle_counts) {
            std::map<std::string, stats>& r = results[cycles];
            const stats copy = r[s.name + ".copy"], nothing = r[s.name + ".nothing"];
            const stats directory = r[s.name + ".directory"];
            for (const run_kind& k : kinds) {
                const stats x = r[s.name + "." + k.what];
                const bool rewrite = k.what == "update" || k.what == "removal";
                // A check is set against the directory's read alone (CHECK.COM) on the slow machine,
                // and against the program that does nothing on the fast one; the directory's read
                // against nothing too.
                const bool check = k.what == "check" || k.what == "directory";
                const bool by_directory = k.what == "check" && cycles == 3000;
                const stats& base = by_directory ? directory : check ? nothing : copy;
                const char* base_name = by_directory ? "directory"
                                        : check      ? "nothing"
                                        : rewrite    ? "copy"
                                                     : "-";
                double limit = 0;
                if (s.name == "largest" && k.what == "update") limit = cycles == 3000 ? 1.10 : 1.05;
                if (s.name == "largest" && k.what == "removal") limit = 1.05;
                if (s.name == "typical" && k.what == "update") limit = cycles == 3000 ? 2.0 : 1.3;
                if (s.name == "typical" && k.what == "removal") limit = 1.3;
                if (s.name == "typical" && k.what == "check") limit = cycles == 3000 ? 2.0 : 1.3;
                const double ratio = (rewrite || check) && base.median > 0 ? x.median / base.median : 0;
                char ratio_text[32] = "-", goal_text[32] = "-";
                if (rewrite || check) std::snprintf(ratio_text, sizeof ratio_text, "%.3f", ratio);
                if (limit > 0) std::snprintf(goal_text, sizeof goal_text, "%.2f", limit);
                char base_text[32] = "-";
                if (rewrite || check) std::snprintf(base_text, sizeof base_text, "%.3f", base.median);
                std::snprintf(
                    buf, sizeof buf,
                    "| %s | %.1f MB | %d | %s | %.3f (%.3f-%.3f) | %.3f | %d%s | %s | %s | %s | %s |\n",
                    s.name.c_str(), sizes[s.name], cycles, k.what.c_str(), x.median, x.lo, x.hi, x.mean,
                    x.runs,
                    x.bad                ? " (wrong status!)"
                    : x.runs != s.rounds ? " (incomplete!)"
                                         : "",
                    base_name, base_text, ratio_text, goal_text);
                md << buf;
                if (x.bad || x.runs != s.rounds) met = false;
                if (limit > 0) {
                    const bool ok = x.runs == s.rounds && x.bad == 0 && ratio <= limit;
                    std::snprintf(buf, sizeof buf, "%s%s of the %s set at %d cycles within %.2f of %s (%.3f)",
                                  ok ? "met: " : "MISSED: ", k.what.c_str(), s.name.c_str(), cycles, limit,
                                  by_directory ? "the directory's read"
                                  : check      ? "the program that does nothing"
                                               : "the minimal copy",
                                  ratio);
                    goals.push_back(buf);
                    met = met && ok;
                }
            }
        }
    // Each run's time split in two by its times at the two clocks, t = D + I / cycles: D, the ms
    // that do not shrink with a faster processor (what DOSBox charges for the DOS calls), and I,
    // the instructions run (the program's and the system's that run for it).
    md << "\n| set | run | D: ms at any clock | I: instructions |\n|---|---|---|---|\n";
    for (const set_kind& s : sets)
        for (const run_kind& k : kinds) {
            const double slow = results[3000][s.name + "." + k.what].median;
            const double fast = results[20000][s.name + "." + k.what].median;
            const double instructions = (slow - fast) / (1.0 / 3000 - 1.0 / 20000);
            const double fixed = fast - instructions / 20000;
            std::snprintf(buf, sizeof buf, "| %s | %s | %.2f | %.0f |\n", s.name.c_str(), k.what.c_str(),
                          fixed, instructions);
            md << buf;
        }
    md << "\nYardsticks: copy, COPY.COM, a copy of the set file in reads and writes of 65,535 bytes; "
          "directory, CHECK.COM, the read of the version word, the entry count and the directory that "
          "every check makes, and nothing more; nothing, NOOP.COM, a program that only ends.\n";
    md << "\nRatios are of medians. In DOSBox a large read or write costs about the same emulated "
          "time whatever its size, so the times of a run come in steps and their spread is wide; the mean "
          "is shown beside the median.\n";
    md << "\nTimes from the BIOS tick count and the timer's count within the tick, read by TIMEIT.EXE "
          "around each EXEC; every run on a fresh copy of its set file, the order of the runs turned in "
          "each round.\n";
    md << "\nGoals:\n";
    for (const std::string& g : goals)
        md << "- " << g << "\n";
    md << "- " << (identical ? "met: " : "MISSED: ")
       << "the DOS program's update of the largest set is byte-identical to the Linux program's\n";
    met = met && identical;
    const std::string text = md.str();
    std::ofstream(work + "/results.md") << text;
    std::fputs(text.c_str(), stdout);
    // A measurement, not a test: a missed goal is reported, and fails nothing.
    std::printf(met ? "\nAll goals met.\n" : "\nSome goals were missed (see above).\n");
    return 0;
}
