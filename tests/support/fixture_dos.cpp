// Runs of the MS-DOS program in DOSBox, for the end-to-end tests of the DOS build: the test's
// directory becomes drive C:, standard input and output go through files on a scratch drive,
// and the ERRORLEVEL comes back through a ladder of IF ERRORLEVEL lines.
#include "fixture_dos.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture.h"

namespace fixture {
namespace {

bool under(const std::string& path, const std::string& root)
{
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

// The DOS form of a host path below root: "C:" and backslashes.
std::string dos_path(const std::string& path, const std::string& root)
{
    std::string p = "C:" + path.substr(root.size());
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

// A batch file with the output of each line that prints (ECHO, VORDANT) sent to D:\OUT.TXT and
// the program's input taken from D:\IN.TXT: DOSBox cannot redirect the output of a batch file
// as a whole, which is how MS-DOS's COMMAND /C would capture it.
std::string redirected(const std::string& text)
{
    std::string out, line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c != '\n') {
            line += c;
            continue;
        }
        std::string head = line.substr(0, 8);
        for (char& h : head)
            h = static_cast<char>(std::toupper(static_cast<unsigned char>(h)));
        if (head.rfind("ECHO ", 0) == 0 || head.rfind("VORDANT ", 0) == 0)
            line += " < D:\\IN.TXT >> D:\\OUT.TXT";
        out += line + "\r\n";
        line.clear();
    }
    return out;
}

}  // namespace

result run_dos(const std::string& program, const std::vector<std::string>& args, const run_options& opt)
{
    // Drive C: is the temporary directory that holds the run's working directory; every other
    // temporary directory that an argument names gets a drive of its own, from F: on. So the
    // files of the test are the ones the run sees, under DOS names.
    std::string root = opt.cwd.empty() ? std::filesystem::current_path().string() : opt.cwd;
    for (const std::string& dir : live_temp_dirs())
        if (under(root, dir)) root = dir;
    const std::string cwd = opt.cwd.empty() ? root : opt.cwd;
    std::vector<std::pair<std::string, char>> drives{{root, 'C'}};
    const auto names = [](const std::string& dir) {
        return [&dir](const std::string& a) { return a.find(dir) != std::string::npos; };
    };
    for (const std::string& dir : live_temp_dirs()) {
        const bool named = std::any_of(args.begin(), args.end(), names(dir)) ||
                           std::any_of(opt.env.begin(), opt.env.end(), names(dir));
        if (named && dir != root) drives.emplace_back(dir, static_cast<char>('F' + drives.size() - 1));
    }
    // A host path below one of the drives, in an argument or a setting, in its DOS form.
    const auto dos_form = [&drives](std::string a) {
        for (const auto& [dir, letter] : drives) {
            const std::size_t at = a.find(dir);
            if (at == std::string::npos) continue;
            std::string rest = a.substr(at + dir.size());
            for (char& c : rest)
                if (c == '/') c = '\\';
            a = a.substr(0, at) + letter + ":" + rest;
        }
        return a;
    };

    temp_dir scratch;  // D:, the batch file and the captured output; never a directory under test
    // The program is on E:, and on the PATH beside DOSBox's own commands on Z: unless the run
    // sets a PATH of its own. A batch file under test is CALLed, so that the ERRORLEVEL it leaves
    // comes back here: one that lies on drive C: where it stands, its output not captured; any
    // other copied to D: with the output of each line that prints redirected.
    const std::filesystem::path p(program);
    const bool batch = p.extension() == ".BAT";
    const bool in_place = batch && under(program, root);
    std::string line = in_place ? "CALL " + dos_path(program, root)
                       : batch  ? "CALL D:\\" + p.filename().string()
                                : "E:\\" + p.filename().string();
    if (batch && !in_place)
        write_file(scratch / p.filename().string(), redirected(text_of(read_file(program))));
    for (const std::string& a : args)
        line += " " + dos_form(a);
    std::string bat = "@ECHO OFF\r\nSET PATH=E:\\;Z:\\\r\n";
    for (const std::string& setting : opt.env)
        bat += "SET " + dos_form(setting) + "\r\n";
    bat += "C:\r\nCD " + (cwd == root ? std::string("\\") : dos_path(cwd, root)) + "\r\n";
    // DOSBox leaves 632 KB of conventional memory free; LOADFIX takes what the run may not have,
    // and 1 KB more for itself.
    if (opt.dos_free_kb >= 0) bat += "LOADFIX -" + std::to_string(632 - 1 - opt.dos_free_kb) + " > NUL\r\n";
    bat += line + (batch ? std::string() : " < D:\\IN.TXT > D:\\OUT.TXT") + "\r\n";
    for (int s = 255; s >= 0; --s)
        bat += "IF ERRORLEVEL " + std::to_string(s) + " GOTO S" + std::to_string(s) + "\r\n";
    for (int s = 255; s >= 0; --s)
        bat += ":S" + std::to_string(s) + "\r\nECHO " + std::to_string(s) + "> D:\\RC.TXT\r\nGOTO END\r\n";
    bat += ":END\r\nEXIT\r\n";
    write_file(scratch / "RUN.BAT", bat);
    write_file(scratch / "IN.TXT", opt.input);
    write_file(scratch / "DOSBOX.CNF", std::string("[cpu]\ncycles=max\n"));

    std::string command =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -noconsole -conf '" +
        (scratch / "DOSBOX.CNF") + "' -c 'mount d \"" + scratch.path() + "\"' -c 'mount e \"" +
        std::string(VORDANT_EXE).substr(0, std::string(VORDANT_EXE).find_last_of('/')) + "\"'";
    for (const auto& [dir, letter] : drives)
        command += std::string(" -c 'mount ") + letter + " \"" + dir + "\"'";
    command += " -c 'D:\\RUN.BAT' >/dev/null 2>&1";
    result r;
    if (std::system(command.c_str()) != 0 || !exists(scratch / "RC.TXT"))
        return r;  // status -1: no ending seen
    const bytes rc = read_file(scratch / "RC.TXT");
    r.status = std::atoi(std::string(rc.begin(), rc.end()).c_str());
    const bytes out = exists(scratch / "OUT.TXT") ? read_file(scratch / "OUT.TXT") : bytes{};
    r.raw.assign(out.begin(), out.end());
    for (std::size_t i = 0; i < r.raw.size(); ++i)
        if (!(r.raw[i] == '\r' && i + 1 < r.raw.size() && r.raw[i + 1] == '\n')) r.out += r.raw[i];
    return r;
}

}  // namespace fixture
