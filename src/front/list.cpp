// vordant --list: every entry of a set file in fixed columns, then the integrity check. It only
// reads: no lock, no question, no TBN.DYN.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "front/failures.h"
#include "front/runs.h"
#include "host/host.h"
#include "images/driver_header.h"
#include "images/families.h"
#include "setfile/integrity.h"
#include "setfile/manager_policy.h"
#include "setfile/places.h"
#include "setfile/set_file.h"
#include "text/line.h"

namespace vordant {
namespace {

// The listing goes out in pieces: one write for many lines. (On the heap: MS-DOS's stack is
// 4 KB in all.)
class output {
public:
    static constexpr std::size_t piece = host::output_piece_bytes;
    output() { pending_.reserve(piece); }
    output(const output&) = delete;
    output& operator=(const output&) = delete;
    ~output() { flush(); }
    void put(std::string_view text)
    {
        if (pending_.size() + text.size() > piece) flush();
        if (text.size() > piece)
            host::out(text);
        else
            pending_.append(text);
    }
    void flush()
    {
        host::out(pending_);
        pending_.clear();
    }

private:
    std::string pending_;
};

// The text of a finding, without its "finding: " and its newline: its kind's words, in which
// each % stands for the next of its facts (%h in hex, else in decimal).
line finding_words(const finding& f)
{
    const char* w = "";
    std::int64_t facts[3] = {};
    switch (f.kind) {
    case finding_kind::wrong_version:
        w = f.word.missing ? "no version word: the file is shorter than 2 bytes"
                           : "version word %h is not 0x0100";
        facts[0] = f.word.value;
        break;
    case finding_kind::bad_count:
        w = f.word.missing ? "no entry count: the file is shorter than 4 bytes"
                           : "entry count % lies outside 0 to 818";
        facts[0] = f.word.value;
        break;
    case finding_kind::cut_short:
        w = "directory cut short: % of % entries in the file";
        facts[0] = f.cut.present;
        facts[1] = f.cut.count;
        break;
    case finding_kind::negative_addr:
        w = "entry %: drvaddr % is negative";
        facts[0] = f.addr.entry;
        facts[1] = f.addr.drvaddr;
        break;
    case finding_kind::small_drvsize:
        w = "entry %: drvsize % is below 64; its body length wraps to %";
        facts[0] = f.size.entry;
        facts[1] = f.size.drvsize;
        facts[2] = f.size.body_length;
        break;
    case finding_kind::outside:
    case finding_kind::past_reach:
        w = f.kind == finding_kind::outside
                ? "entry %: body from % to % lies outside the file"
                : "entry %: body from % to % ends past 2147483647, where no body may reach";
        facts[0] = f.body.entry;
        facts[1] = f.body.start;
        facts[2] = f.body.end;
        break;
    case finding_kind::overlap:
        w = "entries % and %: bodies overlap";
        facts[0] = f.pair.entry;
        facts[1] = f.pair.inside;
        break;
    case finding_kind::many_managers:
        w = "% manager entries, the first two % and %";
        facts[0] = f.managers.count;
        facts[1] = f.managers.first;
        facts[2] = f.managers.second;
        break;
    }
    line l;
    const std::int64_t* fact = facts;
    for (const char* p = w; *p; ++p) {
        if (*p != '%') {
            const char* q = p;
            while (q[1] && q[1] != '%')
                ++q;
            l.text(std::string_view(p, static_cast<std::size_t>(q - p + 1)));
            p = q;
        } else if (p[1] == 'h') {
            ++p;
            l.hex4(static_cast<std::uint16_t>(*fact++));
        } else {
            l.num(*fact++);
        }
    }
    return l;
}

void finding_line(output& out, const finding& f)
{
    line l;
    out.put(line("finding: ").text(finding_words(f).so_far()).finished());
}

// Writes v right-aligned so that its last digit stands just before `end`.
void right(char* end, std::int64_t v)
{
    const bool negative = v < 0;
    std::uint32_t w = static_cast<std::uint32_t>(negative ? -v : v);  // |v| < 2^32 for every field here
    do {
        *--end = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w);
    if (negative) *--end = '-';
}

void two_at(char* at, unsigned v)
{
    at[0] = static_cast<char>('0' + v / 10 % 10);
    at[1] = static_cast<char>('0' + v % 10);
}

// Copies a text field to `at`: from its first printable character up to its first NUL.
void field_at(char* at, const char* p, std::size_t n)
{
    std::size_t from = 0;
    while (from < n && p[from] >= 0 && p[from] < 0x20)
        ++from;
    for (std::size_t k = from; k < n && p[k] != '\0'; ++k)
        *at++ = (p[k] >= 0x20 && p[k] < 0x7F) ? p[k] : '.';
}

// One entry in the fixed columns of the column line; every field fits its column.
void entry_line(output& out, std::int32_t i, const LIBRARY_HEADER& e, bool reported)
{
    char b[160];
    std::fill(b, b + sizeof b, ' ');
    right(b + 4, i);
    if (reported) b[4] = '*';
    for (std::size_t k = 0; k < 8; ++k)
        b[6 + k] = (e.shortname[k] >= 0x20 && e.shortname[k] < 0x7F) ? e.shortname[k] : '.';
    right(b + 23, e.dh.drvsize);
    right(b + 30, body_length(e));
    right(b + 42, e.drvaddr);
    right(b + 48, 1980 + (e.date >> 9));
    b[48] = b[51] = '-';
    two_at(b + 49, (e.date >> 5) & 15);
    two_at(b + 52, e.date & 31);
    two_at(b + 55, e.time >> 11);
    b[57] = b[60] = ':';
    two_at(b + 58, (e.time >> 5) & 63);
    two_at(b + 61, (e.time & 31) * 2);
    field_at(b + 65, e.dh.class_.data(), e.dh.class_.size());
    if (const manager_family* family = family_named(e.shortname)) {
        // The family and the version as the check reports them.
        const std::string version = version_text(e.dh.quildor_version);
        std::copy_n(family->shortname, 8, b + 81);
        std::copy(version.begin(), version.end(), b + 89);
    }
    field_at(b + 95, reinterpret_cast<const char*>(e.dh.longname.data()), e.dh.longname.size());
    std::size_t n = 95 + 38;
    while (n > 0 && b[n - 1] == ' ')
        --n;
    b[n++] = '\n';
    out.put(std::string_view(b, n));
}

}  // namespace

std::string finding_text(const finding& f) { return std::string(finding_words(f).so_far()); }

int run_list(const std::string& path)
{
    // A replacement stopped halfway (where it goes through a backup) is made whole first, as
    // every run does.
    const places at = locate_places(path);
    host::recover(at.target, at.temporary);
    set_file file;
    const bool opened = file.read(at.found);
    failure failed = file.failed();
    if (opened && !failed && file.length() < 0)
        failed = failed_at(failure::step::read, path, file.contents().failure());
    if (failed) {
        failed.path = path;
        report(failed);
        return 1;
    }
    const directory_view v = file.view();
    output out;
    out.put(path);
    line head;
    head.text(": version word ");
    if (v.has_version)
        head.hex4(v.version);
    else
        head.text("none");
    head.text(", ");
    if (v.has_count)
        head.num(v.count);
    else
        head.text("no");
    out.put(head.text(" entries, ").num(v.length).text(" bytes").finished());
    out.put(
        "   #  short     drvsize   body     drvaddr  date       time      class           manager       "
        "long name\n");
    bool marked = false;
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = file.directory().get(static_cast<std::size_t>(i));
        // The entry that a check reports: the first it stops at.
        const bool reported =
            !marked && verdict_on(manager_run::check, nullptr, e.shortname) == manager_verdict::report;
        marked = marked || reported;
        entry_line(out, i, e, reported);
    }
    struct tally {
        output& out;
        long findings = 0;
    } count{out};
    const std::int64_t free_bytes = inspect(
        file,
        [](void* context, const finding& x) {
            tally& t = *static_cast<tally*>(context);
            ++t.findings;
            finding_line(t.out, x);
        },
        &count);
    if (free_bytes < 0) {
        out.flush();
        problem().name(path).text(": cannot be checked: not enough memory").err();
        return 1;
    }
    if (free_bytes > 0)
        out.put(line("information: ").num(free_bytes).text(" bytes that no body covers").finished());
    if (count.findings == 0)
        out.put("sound\n");
    else
        out.put(line("not sound: ")
                    .num(count.findings)
                    .text(count.findings == 1 ? " finding" : " findings")
                    .finished());
    return count.findings == 0 ? 0 : 1;
}

}  // namespace vordant
