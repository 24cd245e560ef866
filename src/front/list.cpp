// vordant --list: every entry of a set file in fixed columns, then the integrity check. It only
// reads: no lock, no question, no TBN.DYN.
#include <string>
#include <string_view>

#include "front/runs.h"
#include "host/host.h"
#include "images/driver_header.h"
#include "setfile/inspect.h"
#include "text/ascii.h"
#include "text/print.h"

namespace vordant {
namespace {

std::string dec(std::int64_t v, std::size_t width = 0)
{
    std::string digits;
    const bool negative = v < 0;
    std::uint64_t u = negative ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + u % 10));
        u /= 10;
    } while (u);
    if (negative) digits.insert(digits.begin(), '-');
    while (digits.size() < width)
        digits.insert(digits.begin(), ' ');
    return digits;
}

std::string two(unsigned v)
{
    return std::string(1, static_cast<char>('0' + v / 10 % 10)) + static_cast<char>('0' + v % 10);
}

std::string hex4(std::uint16_t v)
{
    constexpr const char* digits = "0123456789abcdef";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        s += digits[(v >> shift) & 15];
    return s;
}

std::string left(std::string s, std::size_t width)
{
    while (s.size() < width)
        s += ' ';
    return s;
}

// Bytes as text: what is not printable shows as ".".
std::string printable(const char* p, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += (p[i] >= 0x20 && p[i] < 0x7F) ? p[i] : '.';
    return s;
}

// A text field: from its first printable character up to its first NUL.
std::string field(const char* p, std::size_t n)
{
    std::size_t from = 0;
    while (from < n && p[from] >= 0 && p[from] < 0x20)
        ++from;
    std::size_t to = from;
    while (to < n && p[to] != '\0')
        ++to;
    return printable(p + from, to - from);
}

// An MS-DOS date and time: 1989-07-06 11:28:40.
std::string when(std::uint16_t date, std::uint16_t time)
{
    return dec(1980 + (date >> 9)) + "-" + two((date >> 5) & 15) + "-" + two(date & 31) + " " +
           two(time >> 11) + ":" + two((time >> 5) & 63) + ":" + two((time & 31) * 2);
}

std::string manager_of(const LIBRARY_HEADER& e)
{
    if (!is_manager_name(e.shortname)) return {};
    const bool quildor = ascii::upper(e.shortname[0]) == 'Q';
    return std::string(quildor ? "QUILDOR " : "PELLDOR ") + version_text(e.dh.quildor_version);
}

std::string text_of(const finding& f)
{
    switch (f.kind) {
    case finding_kind::wrong_version:
        return f.first < 0 ? "no version word: the file is shorter than 2 bytes"
                           : "version word " + hex4(static_cast<std::uint16_t>(f.x)) + " is not 0x0100";
    case finding_kind::bad_count:
        return f.first < 0 ? "no entry count: the file is shorter than 4 bytes"
                           : "entry count " + dec(f.x) + " lies outside 0 to 818";
    case finding_kind::cut_short:
        return "directory cut short: " + dec(f.x) + " of " + dec(f.y) + " entries in the file";
    case finding_kind::negative_addr:
        return "entry " + dec(f.first) + ": drvaddr " + dec(f.x) + " is negative";
    case finding_kind::small_drvsize:
        return "entry " + dec(f.first) + ": drvsize " + dec(f.x) + " is below 64; its body length wraps to " +
               dec(f.y);
    case finding_kind::outside:
        return "entry " + dec(f.first) + ": body from " + dec(f.x) + " to " + dec(f.y) +
               " lies outside the file";
    case finding_kind::overlap:
        return "entries " + dec(f.first) + " and " + dec(f.second) + ": bodies overlap";
    case finding_kind::many_managers:
        return dec(f.x) + " manager entries, the first two " + dec(f.first) + " and " + dec(f.second);
    }
    return {};
}

}  // namespace

int run_list(const std::string& path)
{
    const host::file f = host::open_read(path);
    if (f == host::no_file) {
        say(path + ": cannot be opened\n");
        return 1;
    }
    directory_view v;
    v.length = host::length(f);
    if (v.length < 0) {
        host::close(f);
        say(path + ": cannot be read\n");
        return 1;
    }
    v.has_version = host::seek(f, 0) && host::read(f, &v.version, 2) == 2;
    v.has_count = v.has_version && host::seek(f, 2) && host::read(f, &v.count, 2) == 2;
    host::far_array<LIBRARY_HEADER> entries;
    host::far_array<body_span> spans;
    if (v.has_count && v.count >= 0 && v.count <= MAX_ENTRIES) {
        const auto n = static_cast<std::size_t>(v.count);
        if (!entries.allocate(n) || !spans.allocate(n)) {
            host::close(f);
            say(path + ": not enough memory to list it\n");
            return 1;
        }
        const std::int64_t got =
            host::seek(f, 4) ? host::read_far(f, entries.bytes_mut(), 0, n * sizeof(LIBRARY_HEADER)) : -1;
        v.present =
            got < 0 ? 0 : static_cast<std::int32_t>(static_cast<std::size_t>(got) / sizeof(LIBRARY_HEADER));
    }
    host::close(f);
    v.entries = &entries;

    say(path + ": version word " + (v.has_version ? hex4(v.version) : std::string("none")) + ", " +
        (v.has_count ? dec(v.count) : std::string("no")) + " entries, " + dec(v.length) + " bytes\n");
    say("   #  short     drvsize   body     drvaddr  date       time      class           manager       long "
        "name\n");
    bool marked = false;
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = entries.get(static_cast<std::size_t>(i));
        const std::string manager = manager_of(e);
        const bool reported = !manager.empty() && !marked;  // the entry that a check reports
        marked = marked || reported;
        std::string line = dec(i, 4) + (reported ? "*" : " ") + " " + printable(e.shortname.data(), 8) + " " +
                           dec(e.dh.drvsize, 8) + " " + dec(body_length(e), 6) + " " + dec(e.drvaddr, 11) +
                           "  " + when(e.date, e.time) + "  " +
                           left(field(e.dh.class_.data(), e.dh.class_.size()), 14) + "  " +
                           left(manager, 12) + "  " +
                           field(reinterpret_cast<const char*>(e.dh.longname.data()), e.dh.longname.size());
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        say(line + "\n");
    }
    long findings = 0;
    const std::int64_t free_bytes = inspect(v, spans, [&findings](const finding& x) {
        ++findings;
        say("finding: " + text_of(x) + "\n");
    });
    if (free_bytes > 0) say("information: " + dec(free_bytes) + " bytes that no body covers\n");
    if (findings == 0) {
        say("sound\n");
        return 0;
    }
    say("not sound: " + dec(findings) + (findings == 1 ? " finding\n" : " findings\n"));
    return 1;
}

}  // namespace vordant
