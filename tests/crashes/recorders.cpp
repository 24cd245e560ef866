// The recordings: the test build of each host runs each change with VORDANT_TRACE set, natively,
// under Wine, or in DOSBox.
#include "recorders.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "fixture.h"
#include "sets.h"

namespace crashes {

directory read_directory(const std::string& dir)
{
    directory d;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) d[e.path().filename().string()] = fixture::read_file(e.path().string());
    return d;
}

void prepare(const crash_case& k, const std::string& dir)
{
    const fault_case& c = k.c;
    if (!k.no_set) fixture::write_file(dir + "/" + sets::S, sets::set_of(c.before));
    if (c.dyn_length) fixture::write_file(dir + "/TBN.DYN", std::string(c.dyn_length, 'x'));
    for (const sets::driver& d : c.drivers) {
        fixture::write_file(dir + "/" + drv_name(d), sets::drv_of(d));
        fixture::set_dos_mtime(dir + "/" + drv_name(d), d.entry.date, d.entry.time);
    }
}

namespace {

std::vector<std::string> args_of(const fault_case& c)
{
    std::vector<std::string> a = c.leading;
    a.push_back(sets::S);
    a.insert(a.end(), c.args.begin(), c.args.end());
    return a;
}

// Each change on its own, in a fresh directory: `program` (then `leading` before the change's
// words) with VORDANT_TRACE set to `trace_prefix` and the trace's path, and `env` beside it.
std::vector<recording> record_each(const std::vector<crash_case>& table, const std::string& program,
                                   const std::vector<std::string>& leading, const std::string& trace_prefix,
                                   const std::vector<std::string>& env)
{
    std::vector<recording> out;
    for (const crash_case& k : table) {
        fixture::temp_dir dir, scratch;
        prepare(k, dir.path());
        recording r;
        r.before = read_directory(dir.path());
        fixture::run_options opt = fixture::in(dir.path(), k.c.input);
        opt.env = env;
        opt.env.push_back("VORDANT_TRACE=" + trace_prefix + (scratch / "trace"));
        std::vector<std::string> args = leading;
        for (const std::string& a : args_of(k.c))
            args.push_back(a);
        r.status = fixture::run_program(program, args, opt).status;
        r.after = read_directory(dir.path());
        r.recorded = fixture::exists(scratch / "trace") || r.after == r.before;
        r.trace = read_trace(scratch / "trace");
        out.push_back(std::move(r));
    }
    return out;
}

// POSIX: the native test build.
std::vector<recording> record_posix(const std::vector<crash_case>& table)
{
    return record_each(table, fixture::faults_program(), {}, "", {});
}

// Windows: vordant_faults.exe under Wine, each change on its own, the trace on Z:.
std::vector<recording> record_windows(const recorder_settings& where, const std::vector<crash_case>& table)
{
    return record_each(table, where.wine, {where.windows_program},
                       "Z:", {"WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="});
}

// MS-DOS: VORDANTF.EXE in one DOSBox for all the changes, each in a directory of its own on C:,
// its trace, its input and its status on D:. DOS keeps every name in upper case, and so does
// the replay.
std::vector<recording> record_dos(const std::string& dos_dir, const std::vector<crash_case>& table)
{
    fixture::temp_dir root, scratch;
    std::vector<recording> out(table.size());
    std::string bat = "@ECHO OFF\r\nC:\r\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string tag = "R" + std::to_string(i);
        fixture::make_dir(root / tag);
        prepare(table[i], root / tag);
        out[i].before = read_directory(root / tag);
        fixture::write_file(scratch / (tag + ".IN"), table[i].c.input);
        bat += "CD \\" + tag + "\r\nSET VORDANT_TRACE=D:\\" + tag + ".TRC\r\nE:\\VORDANTF.EXE";
        for (const std::string& a : args_of(table[i].c))
            bat += " " + a;
        bat += " < D:\\" + tag + ".IN > NUL\r\nSET VORDANT_TRACE=\r\n";
        // The status, through a ladder of labels: a line's redirection is made before its IF is judged.
        for (int st = 255; st >= 0; --st)
            bat += "IF ERRORLEVEL " + std::to_string(st) + " GOTO " + tag + "S" + std::to_string(st) + "\r\n";
        for (int st = 255; st >= 0; --st)
            bat += ":" + tag + "S" + std::to_string(st) + "\r\nECHO " + std::to_string(st) + "> D:\\" + tag +
                   ".RC\r\nGOTO " + tag + "Z\r\n";
        bat += ":" + tag + "Z\r\n";
    }
    fixture::write_file(scratch / "RUN.BAT", bat + "EXIT\r\n");
    fixture::write_file(scratch / "DOSBOX.CNF", std::string("[cpu]\ncycles=max\n"));
    const std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 dosbox -noconsole -conf '" +
        (scratch / "DOSBOX.CNF") + "' -c 'mount c \"" + root.path() + "\"' -c 'mount d \"" + scratch.path() +
        "\"' -c 'mount e \"" + dos_dir + "\"' -c 'D:\\RUN.BAT' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::printf("dosbox failed\n");
    auto upper = [](std::string n) {
        for (char& ch : n)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return n;
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string tag = "R" + std::to_string(i);
        recording& r = out[i];
        r.after = read_directory(root / tag);
        if (fixture::exists(scratch / (tag + ".RC"))) {
            const bytes b = fixture::read_file(scratch / (tag + ".RC"));
            r.status = std::atoi(std::string(b.begin(), b.end()).c_str());
        }
        r.recorded = fixture::exists(scratch / (tag + ".TRC"));
        r.trace = read_trace(scratch / (tag + ".TRC"));
        for (record& x : r.trace) {
            x.a = upper(x.a);
            x.b = upper(x.b);
        }
    }
    return out;
}

}  // namespace

std::vector<host_sequence> host_sequences(const recorder_settings& where, const std::string& hosts)
{
    std::vector<host_sequence> all;
    if (hosts.find("posix") != std::string::npos)
        all.push_back({"POSIX", {model::ext4_ordered, model::posix_weak}, false, record_posix});
    if (hosts.find("windows") != std::string::npos)
        all.push_back({"Windows", {model::ntfs}, false, [where](const std::vector<crash_case>& t) {
                           return record_windows(where, t);
                       }});
    if (hosts.find("dos") != std::string::npos)
        all.push_back(
            {"MS-DOS",
             {model::fat, model::cache},
             true,
             [dir = where.dos_dir](const std::vector<crash_case>& t) { return record_dos(dir, t); }});
    return all;
}

}  // namespace crashes
