// Runs the search, the removal and the updates on one input, and checks each result and the
// file it leaves against a model of the set file format written apart from the program.
#include "fuzz_one.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "host/host.h"
#include "images/images.h"
#include "rewrite/operations.h"
#include "rewrite/tempfile.h"
#include "setbuild.h"
#include "setfile/records.h"
#include "setfile/search.h"
#include "text/ascii.h"
#include "text/run_state.h"
#include "text/tables.h"

namespace fuzzing {
namespace {

using setbuild::bytes;
using setbuild::driver;
using vordant::LIBRARY_HEADER;

const std::string& work_dir()
{
    static const std::string dir = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::random_device seed;
        for (;;) {
            const std::filesystem::path p = base / ("vordant-fuzz-" + std::to_string(seed()));
            if (std::filesystem::create_directory(p)) return p.string();
        }
    }();
    return dir;
}

void save(const std::string& path, const bytes& b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bytes load(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool is_name(const LIBRARY_HEADER& e, const char* name)
{
    return ascii::same_ignoring_case(std::string_view(e.shortname.data(), 8), std::string_view(name, 8));
}

// What an operation should give: its result, and the set file when it rewrites it.
struct outcome {
    int result;
    std::optional<bytes> file;  // nothing: unchanged
    std::uint16_t oldversion = 0;
};

// The model. `op` is -1 check, -2 removal, 0 to 2 update for that release.
outcome model(const bytes& in, int op)
{
    const outcome failed{op == -1 ? -1 : 0, std::nullopt};
    std::uint16_t ver = 0;
    std::int16_t count = 0;
    if (in.size() < 2) return failed;
    std::memcpy(&ver, in.data(), 2);
    if (ver != 0x0100 || in.size() < 4) return failed;
    std::memcpy(&count, in.data() + 2, 2);
    if (count < 0 || count > 818) return failed;
    std::vector<driver> stay;
    bool found = false;
    std::uint16_t oldv = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 4 + 80 * static_cast<std::size_t>(i);
        if (at + 80 > in.size()) return failed;
        driver d;
        std::memcpy(&d.entry, in.data() + at, 80);
        const bool q = is_name(d.entry, "QUILDOR "), p = is_name(d.entry, "PELLDOR ");
        if (op == -1 && (q || p)) return {-2, std::nullopt, d.entry.dh.quildor_version};
        if (op >= 0 && ((op == 2 && q) || (op != 2 && p))) return {-3, std::nullopt};
        if ((op == -2 && (q || p)) || (op >= 0 && (op == 2 ? p : q))) {
            found = true;
            oldv = d.entry.dh.quildor_version;
            continue;
        }
        stay.push_back(d);
    }
    if (op == -1 || (op == -2 && !found)) return failed;
    for (driver& d : stay) {
        const std::int64_t addr = d.entry.drvaddr;
        const std::size_t len = vordant::body_length(d.entry);
        // A body is read with one seek and one read: an empty one may stand anywhere.
        if (addr < 0 || (len > 0 && static_cast<std::size_t>(addr) + len > in.size())) return failed;
        if (len > 0) d.body.assign(in.begin() + addr, in.begin() + addr + static_cast<std::ptrdiff_t>(len));
    }
    if (op >= 0) {
        const std::uint8_t* image = op == 2 ? vordant::exe.data() : vordant::quil.data();
        const driver carried = setbuild::from_image(image, op == 2 ? "PELLDOR" : "QUILDOR", 0x12E6, 0x5B94);
        if (carried.entry.dh.quildor_version <= oldv) return {-2, std::nullopt, oldv};
        stay.push_back(carried);
    }
    return {1, setbuild::build_set(stay), oldv};
}

void reset()
{
    vordant::reset_run_state();
    vordant::reset_search();
    vordant::reset_rewrite();
    vordant::release_hlist();
}

}  // namespace

std::string fuzz_one(const std::uint8_t* data, std::size_t size)
{
    const bytes input(data, data + size);
    const std::string lname = work_dir() + "/MAIN.SET";
    const std::string temp = work_dir() + "/__temp__._$_";
    for (int op : {-1, -2, 0, 1, 2}) {
        reset();
        save(lname, input);
        int result;
        if (op == -1) {
            vordant::release = -1;
            result = vordant::check_mgr(lname);
            vordant::close_fdold();
        } else if (op == -2) {
            result = vordant::delete_(lname, work_dir() + "/");
        } else {
            vordant::release = static_cast<std::int16_t>(op);
            result = vordant::update(lname, work_dir() + "/");
        }
        const outcome want = model(input, op);
        const bytes after = load(lname);
        const std::string what = "operation " + std::to_string(op) + ": ";
        if (result != want.result)
            return what + "result " + std::to_string(result) + ", expected " + std::to_string(want.result);
        if (after != (want.file ? *want.file : input)) return what + "wrong set file";
        if ((op == -1 && result == -2) && vordant::oldversion != want.oldversion)
            return what + "wrong version";
        if (std::filesystem::exists(temp)) return what + "temporary file left behind";
        if (want.file && !setbuild::parse_set(after)) return what + "the new set file does not read back";
    }
    reset();
    return {};
}

}  // namespace fuzzing
