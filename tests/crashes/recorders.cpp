// The recordings: the test build of each host runs each change with VORDANT_TRACE set, natively,
// under Wine, or in DOSBox.
#include "recorders.h"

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

// POSIX: the native test build.
std::vector<recording> record_posix(const std::vector<crash_case>& table)
{
    std::vector<recording> out;
    for (const crash_case& k : table) {
        fixture::temp_dir dir, scratch;
        prepare(k, dir.path());
        recording r;
        r.before = read_directory(dir.path());
        fixture::run_options opt = fixture::in(dir.path(), k.c.input);
        opt.env = {"VORDANT_TRACE=" + (scratch / "trace")};
        r.status = fixture::run_program(fixture::faults_program(), args_of(k.c), opt).status;
        r.after = read_directory(dir.path());
        r.recorded = fixture::exists(scratch / "trace") || r.after == r.before;
        r.trace = read_trace(scratch / "trace");
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

std::vector<host_sequence> host_sequences(const recorder_settings& where, const std::string& hosts)
{
    std::vector<host_sequence> all;
    (void)where;
    if (hosts.find("posix") != std::string::npos)
        all.push_back({"POSIX", {model::ext4_ordered, model::posix_weak}, false, record_posix});
    return all;
}

}  // namespace crashes
