// Runs the search, the removal and the updates on one input, and checks each result and the
// file it leaves against a model of the set file format written apart from the program.
#include "fuzz_one.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "host/host.h"
#include "images/families.h"
#include "images/images.h"
#include "rewrite/operations.h"
#include "setbuild.h"
#include "setfile/integrity.h"
#include "setfile/records.h"
#include "setfile/search.h"
#include "text/ascii.h"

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
struct outcome_model {
    int result;
    std::optional<bytes> file;  // nothing: unchanged
    std::uint16_t oldversion = 0;
};

// The model. `op` is -1 check, -2 removal, 0 to 2 update for that release.
outcome_model model(const bytes& in, int op)
{
    const outcome_model failed{op == -1 ? -1 : 0, std::nullopt};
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
        const std::uint8_t* image = op == 2 ? vordant::pelldor_image.data() : vordant::quildor_image.data();
        const driver carried = setbuild::from_image(image, op == 2 ? "PELLDOR" : "QUILDOR", 0x12E6, 0x5B94);
        if (carried.entry.dh.quildor_version <= oldv) return {-2, std::nullopt, oldv};
        stay.push_back(carried);
    }
    return {1, setbuild::build_set(stay), oldv};
}

// The listing's findings, as the model of the format gives them: written apart from the check, in
// the plainest way (a map of the bytes held, every earlier body looked at for overlaps).
std::vector<vordant::finding> model_findings(const bytes& in, std::int64_t& free_bytes)
{
    using vordant::finding;
    using vordant::finding_kind;
    std::vector<finding> out;
    const std::int64_t length = static_cast<std::int64_t>(in.size());
    std::vector<bool> held(in.size(), false);
    std::uint16_t ver = 0;
    std::int16_t count = 0;
    if (in.size() < 2) out.push_back({finding_kind::wrong_version, -1});
    if (in.size() >= 2) {
        std::memcpy(&ver, in.data(), 2);
        if (ver != 0x0100) out.push_back({finding_kind::wrong_version, 0, 0, ver});
    }
    std::int32_t present = 0;
    if (in.size() < 4) {
        out.push_back({finding_kind::bad_count, -1});
    } else {
        std::memcpy(&count, in.data() + 2, 2);
        if (count < 0 || count > 818) {
            out.push_back({finding_kind::bad_count, 0, 0, count});
        } else {
            present = std::min<std::int32_t>(count, static_cast<std::int32_t>((in.size() - 4) / 80));
            if (present < count) out.push_back({finding_kind::cut_short, 0, 0, present, count});
        }
    }
    const std::size_t head =
        std::min<std::size_t>(in.size(), (in.size() >= 2 ? 2 : 0) + (in.size() >= 4 ? 2 : 0) +
                                             80 * static_cast<std::size_t>(present));
    for (std::size_t i = 0; i < head; ++i)
        held[i] = true;
    struct span {
        std::int64_t start, end;
        std::int32_t entry;
    };
    std::vector<span> spans;
    std::vector<std::int32_t> managers;
    for (std::int32_t i = 0; i < present; ++i) {
        LIBRARY_HEADER e;
        std::memcpy(&e, in.data() + 4 + 80 * static_cast<std::size_t>(i), 80);
        const std::int64_t len = static_cast<std::uint16_t>(e.dh.drvsize - 64);
        if (e.drvaddr < 0) out.push_back({finding_kind::negative_addr, i, 0, e.drvaddr});
        if (e.dh.drvsize < 64) out.push_back({finding_kind::small_drvsize, i, 0, e.dh.drvsize, len});
        if (e.drvaddr >= 0 && len > 0) {
            if (e.drvaddr + len > length)
                out.push_back({finding_kind::outside, i, 0, e.drvaddr, e.drvaddr + len});
            spans.push_back({e.drvaddr, e.drvaddr + len, i});
            for (std::int64_t b = e.drvaddr; b < e.drvaddr + len && b < length; ++b)
                held[static_cast<std::size_t>(b)] = true;
        }
        if (is_name(e, "QUILDOR ") || is_name(e, "PELLDOR ")) managers.push_back(i);
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const span& a, const span& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        std::size_t furthest = 0;  // of the bodies before, the first that reaches furthest
        for (std::size_t j = 1; j < i; ++j)
            if (spans[j].end > spans[furthest].end) furthest = j;
        if (spans[i].start < spans[furthest].end)
            out.push_back({finding_kind::overlap, spans[furthest].entry, spans[i].entry});
    }
    if (managers.size() > 1)
        out.push_back({finding_kind::many_managers, managers[0], managers[1],
                       static_cast<std::int64_t>(managers.size())});
    free_bytes = std::count(held.begin(), held.end(), false);
    return out;
}

// The listing's own read of the file, then its check, against the model.
std::string check_listing(const bytes& in, const std::string& path)
{
    vordant::listed_file file;
    if (vordant::read_for_listing(path, file) != vordant::listing_read::done) return "listing: cannot read";
    const vordant::directory_view& v = file.view;
    std::vector<vordant::finding> got;
    const std::int64_t free_bytes = vordant::inspect(
        v, file.spans,
        [](void* to, const vordant::finding& f) {
            static_cast<std::vector<vordant::finding>*>(to)->push_back(f);
        },
        &got);
    std::int64_t want_free = 0;
    const std::vector<vordant::finding> want = model_findings(in, want_free);
    if (got.size() != want.size())
        return "listing: " + std::to_string(got.size()) + " findings, expected " +
               std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const vordant::finding &a = got[i], &b = want[i];
        if (a.kind != b.kind || a.first != b.first || a.second != b.second || a.x != b.x || a.y != b.y)
            return "listing: finding " + std::to_string(i) + " differs";
    }
    if (free_bytes != want_free)
        return "listing: " + std::to_string(free_bytes) + " free bytes, expected " +
               std::to_string(want_free);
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
        vordant::places at = vordant::locate_places(lname);
        vordant::locate_temporary(at);
        int result;
        std::uint16_t version = 0;
        if (op == -1) {
            vordant::set_file set;
            vordant::search_result found;
            if (set.open(at))
                found = vordant::find_manager(set, at, {vordant::search_for::kind::check}, nullptr);
            result = found.result == outcome::found ? -2 : -1;
            version = found.version;
        } else if (op == -2) {
            vordant::search_result found;
            result = vordant::remove_managers(at, nullptr, found) == outcome::done ? 1 : 0;
        } else {
            const outcome o = vordant::update_manager(at, static_cast<vordant::release>(op), version);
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
    return check_listing(input, lname);
}

}  // namespace fuzzing
