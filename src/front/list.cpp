// vordant --list: every entry of a set file in fixed columns, then the integrity check. It only
// reads: no lock, no question, no TBN.DYN. The walk of the set file, its text writer, and what the
// text and the JSON (front/list_json.cpp) show alike.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "front/failures.h"
#include "front/listing.h"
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

void output::put(std::string_view text)
{
    if (pending_.size() + text.size() > piece) flush();
    if (text.size() > piece)
        host::out(text);
    else
        pending_.append(text);
}

void output::flush()
{
    host::out(pending_);
    pending_.clear();
}

finding_parts parts_of(const finding& f)
{
    // Each kind's text, and its kind's word, the entries it names and its named facts as JSON.
    struct row {
        const char* words;
        const char* json;
    };
    static const row rows[] = {
        {"version word %h is not 0x0100", "wrong_version\",\"entries\":[],\"version\":#0"},
        {"no version word: the file is shorter than 2 bytes", "no_version\",\"entries\":[]"},
        {"entry count % lies outside 0 to 818", "bad_count\",\"entries\":[],\"count\":#0"},
        {"no entry count: the file is shorter than 4 bytes", "no_count\",\"entries\":[]"},
        {"directory cut short: % of % entries in the file",
         "cut_short\",\"entries\":[],\"present\":#0,\"count\":#1"},
        {"entry %: drvaddr % is negative", "negative_drvaddr\",\"entries\":[#0],\"drvaddr\":#1"},
        {"entry %: drvsize % is below 64; its body length wraps to %",
         "small_drvsize\",\"entries\":[#0],\"drvsize\":#1,\"body_length\":#2"},
        {"entry %: body from % to % lies outside the file",
         "outside\",\"entries\":[#0],\"start\":#1,\"end\":#2"},
        {"entry %: body from % to % ends past 2147483647, where no body may reach",
         "past_reach\",\"entries\":[#0],\"start\":#1,\"end\":#2"},
        {"entries % and %: bodies overlap", "overlap\",\"entries\":[#0,#1]"},
        {"% manager entries, the first two % and %", "many_managers\",\"entries\":[#1,#2],\"count\":#0"},
    };
    std::size_t r = 0;
    std::int64_t facts[3] = {};
    switch (f.kind) {
    case finding_kind::wrong_version:
    case finding_kind::bad_count:
        r = (f.kind == finding_kind::bad_count ? 2 : 0) + f.word.missing;
        facts[0] = f.word.value;
        break;
    case finding_kind::cut_short:
        r = 4;
        facts[0] = f.cut.present;
        facts[1] = f.cut.count;
        break;
    case finding_kind::negative_addr:
        r = 5;
        facts[0] = f.addr.entry;
        facts[1] = f.addr.drvaddr;
        break;
    case finding_kind::small_drvsize:
        r = 6;
        facts[0] = f.size.entry;
        facts[1] = f.size.drvsize;
        facts[2] = f.size.body_length;
        break;
    case finding_kind::outside:
    case finding_kind::past_reach:
        r = f.kind == finding_kind::outside ? 7 : 8;
        facts[0] = f.body.entry;
        facts[1] = f.body.start;
        facts[2] = f.body.end;
        break;
    case finding_kind::overlap:
        r = 9;
        facts[0] = f.pair.entry;
        facts[1] = f.pair.inside;
        break;
    case finding_kind::many_managers:
        r = 10;
        facts[0] = f.managers.count;
        facts[1] = f.managers.first;
        facts[2] = f.managers.second;
        break;
    }
    return {rows[r].words, rows[r].json, {facts[0], facts[1], facts[2]}};
}

std::string verdict_text(long findings)
{
    if (findings == 0) return "sound";
    return std::string(
        line("not sound: ").num(findings).text(findings == 1 ? " finding" : " findings").so_far());
}

namespace {

// The text of a finding, without its "finding: " and its newline: its kind's words, in which
// each % stands for the next of its facts (%h in hex, else in decimal).
line finding_words(const finding& f)
{
    const finding_parts parts = parts_of(f);
    line l;
    const std::int64_t* fact = parts.facts;
    for (const char* p = parts.words; *p; ++p) {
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

// The field `p`, `n` bytes, from `from` up to its first NUL (`to_nul`) or its end, stored at `at`.
std::string_view show(char*& at, const char* p, std::size_t n, std::size_t from, bool to_nul)
{
    char* const begin = at;
    for (std::size_t k = from; k < n && !(to_nul && p[k] == '\0'); ++k)
        *at++ = p[k] >= 0x20 && p[k] < 0x7F ? p[k] : '.';
    while (at > begin && at[-1] == ' ')
        --at;
    return std::string_view(begin, static_cast<std::size_t>(at - begin));
}

// A text field from its first printable character up to its first NUL.
std::string_view show_field(char*& at, const char* p, std::size_t n)
{
    std::size_t from = 0;
    while (from < n && p[from] >= 0 && p[from] < 0x20)
        ++from;
    return show(at, p, n, from, true);
}

void shown(shown_entry& s, std::int32_t i, const LIBRARY_HEADER& e, bool reported)
{
    s.number[shown_entry::index] = i;
    s.number[shown_entry::drvsize] = e.dh.drvsize;
    s.number[shown_entry::body_length] = body_length(e);
    s.number[shown_entry::drvaddr] = e.drvaddr;
    s.number[shown_entry::reported] = reported;
    char* at = s.stored;
    s.text[shown_entry::short_name] = show(at, e.shortname.data(), 8, 0, false);
    char* const date = at;
    right(date + 4, 1980 + (e.date >> 9));
    date[4] = date[7] = '-';
    two_at(date + 5, (e.date >> 5) & 15);
    two_at(date + 8, e.date & 31);
    char* const time = date + 10;
    two_at(time, e.time >> 11);
    time[2] = time[5] = ':';
    two_at(time + 3, (e.time >> 5) & 63);
    two_at(time + 6, (e.time & 31) * 2);
    s.text[shown_entry::date] = std::string_view(date, 10);
    s.text[shown_entry::time] = std::string_view(time, 8);
    at = time + 8;
    s.text[shown_entry::class_name] = show_field(at, e.dh.class_.data(), e.dh.class_.size());
    s.text[shown_entry::long_name] =
        show_field(at, reinterpret_cast<const char*>(e.dh.longname.data()), e.dh.longname.size());
    // The family and the version as the check reports them.
    const manager_family* family = family_named(e.shortname);
    s.manager = family != nullptr;
    if (family) {
        s.version_text = version_text(e.dh.quildor_version);
        s.text[shown_entry::family] = cut_at_blank(std::string_view(family->shortname, 8));
        s.text[shown_entry::version] = s.version_text;
    }
}

// The listing as text: the header line, the column line, an entry a line in fixed columns, a
// line a finding, the uncovered bytes and the verdict.
class text_writer final : public listing_writer {
public:
    explicit text_writer(output& out) : out_(out) {}
    void head(std::string_view path, const directory_view& v) override
    {
        out_.put(path);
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
        out_.put(head.text(" entries, ").num(v.length).text(" bytes").finished());
        out_.put(
            "   #  short     drvsize   body     drvaddr  date       time      class           manager       "
            "long name\n");
    }
    // Every field fits its column.
    void entry(const shown_entry& s) override
    {
        char b[160];
        std::fill(b, b + sizeof b, ' ');
        right(b + 4, s.number[shown_entry::index]);
        if (s.number[shown_entry::reported]) b[4] = '*';
        put(b + 6, s.text[shown_entry::short_name]);
        right(b + 23, s.number[shown_entry::drvsize]);
        right(b + 30, s.number[shown_entry::body_length]);
        right(b + 42, s.number[shown_entry::drvaddr]);
        put(b + 44, s.text[shown_entry::date]);
        put(b + 55, s.text[shown_entry::time]);
        put(b + 65, s.text[shown_entry::class_name]);
        if (s.manager) {
            put(b + 81, s.text[shown_entry::family]);
            put(b + 89, s.text[shown_entry::version]);
        }
        put(b + 95, s.text[shown_entry::long_name]);
        std::size_t n = 95 + 38;
        while (n > 0 && b[n - 1] == ' ')
            --n;
        b[n++] = '\n';
        out_.put(std::string_view(b, n));
    }
    void found(const finding& f) override
    {
        out_.put(line("finding: ").text(finding_words(f).so_far()).finished());
    }
    void end(std::int64_t uncovered, long findings) override
    {
        if (uncovered < 0) return;
        if (uncovered > 0)
            out_.put(line("information: ").num(uncovered).text(" bytes that no body covers").finished());
        out_.put(line(verdict_text(findings)).finished());
    }

private:
    static void put(char* at, std::string_view s) { std::copy(s.begin(), s.end(), at); }
    output& out_;
};

}  // namespace

std::string finding_text(const finding& f) { return std::string(finding_words(f).so_far()); }

int run_list(const std::string& path, bool as_json)
{
    set_file file;
    if (!file.open(path, {purpose::look})) {
        report(file.failed());
        return 1;
    }
    const directory_view v = file.view();
    output out;
    text_writer text(out);
    json_writer json(out);
    listing_writer& w = as_json ? static_cast<listing_writer&>(json) : text;
    w.head(path, v);
    bool marked = false;
    shown_entry s;
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = file.directory().get(static_cast<std::size_t>(i));
        // The entry that a check reports: the first it stops at.
        const bool reported =
            !marked && verdict_on(run_kind::check, nullptr, e.shortname) == manager_verdict::report;
        marked = marked || reported;
        shown(s, i, e, reported);
        w.entry(s);
    }
    // Each finding to the writer, counted for the verdict.
    class tally final : public finding_events {
    public:
        explicit tally(listing_writer& to) : w(to) {}
        void found(const finding& x) override
        {
            ++findings;
            w.found(x);
        }
        listing_writer& w;
        long findings = 0;
    } count(w);
    const check_result checked = inspect(file, count);
    const bool whole = checked.what == outcome::done;
    w.end(whole ? checked.uncovered : -1, count.findings);
    if (!whole) {
        out.flush();
        report(checked.failed);
        return 1;
    }
    return count.findings == 0 ? 0 : 1;
}

}  // namespace vordant
