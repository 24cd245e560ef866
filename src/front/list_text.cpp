// The listing of vordant --list as text: the header line, the column line, an entry a line in
// fixed columns, a line a finding, the uncovered bytes and the verdict.
#include "front/list_text.h"

#include <algorithm>

#include "text/line.h"

namespace vordant {

namespace {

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

void put(char* at, std::string_view s) { std::copy(s.begin(), s.end(), at); }

}  // namespace

void text_writer::head(std::string_view path, const directory_view& v)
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
void text_writer::entry(const shown_entry& s)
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

void text_writer::found(const finding_parts& parts)
{
    out_.put(line("finding: ").text(finding_words(parts).so_far()).finished());
}

void text_writer::end(std::int64_t uncovered, long findings)
{
    if (uncovered < 0) return;
    if (uncovered > 0)
        out_.put(line("information: ").num(uncovered).text(" bytes that no body covers").finished());
    out_.put(line(verdict_text(findings)).finished());
}

}  // namespace vordant
