// Reading and checking driver files, and the names between them and directory entries.
#include "setfile/driver_file.h"

#include "base/ascii.h"
#include "host/far_memory.h"
#include "host/file.h"
#include "host/names.h"
#include "host/reason.h"

namespace vordant {

namespace {

// The characters that MS-DOS file names take besides letters and digits.
bool name_char(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    for (const char p : std::string_view("!#$%&'()-@^_`{}~"))
        if (c == p) return true;
    return false;
}

// A device's name, which MS-DOS and Windows take for the device whatever the extension: one of
// the names below, or COM or LPT and a digit.
bool device_name(std::string_view name)
{
    // The names lie one after another, each ended by its own null. The literal's closing null then
    // makes an empty name, which ends the loop.
    static const char devices[] = "CON\0PRN\0AUX\0NUL\0CLOCK$\0CONIN$\0CONOUT$\0";
    for (const char* d = devices; *d; d += __builtin_strlen(d) + 1)
        if (ascii::same_ignoring_case(name, d)) return true;
    const bool numbered = name.size() == 4 && name[3] >= '0' && name[3] <= '9';
    const std::string_view stem(name.data(), 3);
    // The length test in numbered comes first, so the stem is compared only for a name of exactly
    // four characters: COM1 and lpt0 match, COM10 does not.
    return numbered && (ascii::same_ignoring_case(stem, "COM") || ascii::same_ignoring_case(stem, "LPT"));
}

std::string_view trimmed(const std::array<char, 8>& shortname)
{
    std::size_t n = shortname.size();
    while (n > 0 && shortname[n - 1] == ' ')
        --n;
    return std::string_view(shortname.data(), n);
}

}  // namespace

bool short_name(std::string_view given, short_name_from from, std::array<char, 8>& shortname)
{
    const bool file = from == short_name_from::file_name;
    std::string_view base = given;
    if (file) {
        const std::size_t sep = base.find_last_of("\\/:");
        if (sep != std::string_view::npos) base.remove_prefix(sep + 1);
        const std::size_t dot = base.find_last_of('.');
        // Only the last extension goes: C:\D\A.DRV gives A, but A.B.DRV leaves A.B, whose dot is
        // refused below, and .DRV leaves nothing, which is refused too.
        if (dot != std::string_view::npos) base = std::string_view(base.data(), dot);
    }
    if (base.empty() || base.size() > 8) return false;
    shortname.fill(' ');
    for (std::size_t i = 0; i < base.size(); ++i) {
        const char c = base[i];
        // A refusal here leaves shortname partly filled, so a caller may use it only after true.
        if (file ? !name_char(c) : std::string_view(".\\/:").find(c) != std::string_view::npos) return false;
        shortname[i] = file ? ascii::upper(c) : c;
    }
    return true;
}

std::string drv_file_name(const std::array<char, 8>& shortname, bool& made_safe)
{
    const std::string_view name = trimmed(shortname);
    // The longest result takes 13 characters: the "_" in front, 8 of the name and 4 of the
    // extension.
    char file[16];
    std::size_t n = 0;
    // An all-blank short name counts as unusable as well and gives _.DRV; CON gives _CON.DRV.
    made_safe = name.empty() || device_name(name);
    if (made_safe) file[n++] = '_';
    for (const char c : name) {
        const bool ok = name_char(c);
        made_safe = made_safe || !ok;
        // Different short names can meet in one file name: "A B" and "A_B" both give A_B.DRV.
        file[n++] = ok ? c : '_';
    }
    for (const char c : std::string_view(".DRV"))
        file[n++] = c;
    return std::string(file, n);
}

bool same_short_name(const std::array<char, 8>& a, const std::array<char, 8>& b)
{
    return ascii::same_ignoring_case(std::string_view(a.data(), 8), std::string_view(b.data(), 8));
}

std::string shown_name(const std::array<char, 8>& shortname)
{
    const std::string_view name = trimmed(shortname);
    char shown[10];
    // Slot 0 is kept for an opening quote, so the text starts at 1; 8 characters and two quotes
    // fill the array exactly.
    std::size_t n = 1;
    bool quoted = name.empty();
    for (const char c : name) {
        // A byte above 0x7F is caught whether char is signed (it is then negative) or not.
        quoted = quoted || c <= 0x20 || c >= 0x7F || c == '"';
        shown[n++] = c >= 0x20 && c < 0x7F ? c : '.';
    }
    if (!quoted) return std::string(shown + 1, n - 1);
    // n now counts both quotes, so an all-blank name is shown as two quotes with nothing between.
    shown[0] = shown[n++] = '"';
    return std::string(shown, n);
}

driver_check read_driver_file(const std::string& given, const places& at, driver_file& into)
{
    if (!short_name(given, short_name_from::file_name, into.shortname)) return driver_check::bad_name;
    // A driver file is found as the system finds it, its case resolved; it is read and never
    // replaced, so it has none of a set file's places (locate_places).
    const std::string path = host::locate(given);
    if (host::same_file(path, at.found) || host::same_file(path, at.target)) return driver_check::is_set_file;
    if (host::same_file(path, at.temporary_found)) return driver_check::is_temporary;
    host::file f = host::open_read(path);
    if (!f) {
        into.why = f.failure();
        return driver_check::cannot_open;
    }
    const std::int64_t length = f.length();
    if (length < 0) {
        into.why = f.failure();
        return driver_check::cannot_read;
    }
    if (length < static_cast<std::int64_t>(sizeof(DRIVER_HEADER))) return driver_check::too_short;
    // This bound also keeps the length within the 0xFFFF bytes that a single far block is asked
    // for here.
    if (length > 0xFFFF) return driver_check::too_long;
    const auto n = static_cast<std::size_t>(length);
    into.bytes = host::alloc_far(n, false);
    if (!into.bytes) {
        into.why = {host::reason::kind::no_memory};
        return driver_check::cannot_read;
    }
    // The calls run left to right and stop at the first that fails, so f.failure() tells of that
    // one. A short read counts as a failure.
    if (!f.seek(0) || f.read_far(into.bytes, 0, n) != length || !f.dos_time(into.date, into.time)) {
        into.why = f.failure();
        return driver_check::cannot_read;
    }
    host::far_load(into.bytes, 0, &into.header, sizeof into.header);
    // A 5,000-byte file whose header says 4,999 is refused; body lengths are later worked out from
    // drvsize, so the two must agree.
    if (into.header.drvsize != length) return driver_check::size_mismatch;
    return driver_check::ok;
}

drivers_to_add read_driver_files(const std::string& setpath, int count, const char* const* given)
{
    places at = locate_places(setpath);
    locate_temporary(at);
    drivers_to_add d{std::vector<driver_file>(static_cast<std::size_t>(count))};
    // refused doubles as the loop index: if the third of five names fails, it stays 2, files 0 and
    // 1 are complete, file 2 may be partly filled and the rest are untouched. When all pass, it
    // reaches count and why is ok.
    for (; d.refused < count; ++d.refused) {
        d.why = read_driver_file(given[d.refused], at, d.files[static_cast<std::size_t>(d.refused)]);
        if (d.why != driver_check::ok) break;
    }
    return d;
}

}  // namespace vordant
