// The words of each kind of finding, of a finding with its facts, and of the verdict.
#include "front/finding_words.h"

#include <string_view>

namespace vordant {

namespace {

// The rows of the table of words: a kind of finding a row, but a header word that the file is
// too short to hold has a row of its own, just after the row of the word it lacks.
enum finding_row : std::uint8_t {
    // The values index the table in parts_of, so the order here and the order of its rows must
    // stay the same.
    wrong_version_row,
    // Stays one above wrong_version_row, as no_count_row does above bad_count_row: parts_of
    // reaches both by adding 1.
    no_version_row,
    bad_count_row,
    no_count_row,
    cut_short_row,
    negative_drvaddr_row,
    small_drvsize_row,
    outside_row,
    past_reach_row,
    overlap_row,
    many_managers_row,
    // Not a row but the number of rows, so it stays last.
    finding_rows
};

}  // namespace

// The switch picks a row and lays out the facts in the order that row's text uses them; facts the
// row has no use for are left 0 or ignored.
finding_parts parts_of(const finding& f)
{
    // Each row's text, and its kind's word, the entries it names and its named facts as JSON.
    struct row {
        const char* words;
        const char* json;
    };
    // The text takes its facts strictly in sequence, while the JSON picks them by number and may
    // reorder them: for many managers the count is fact 0, yet the entries #1 and #2 come first.
    // Each JSON piece starts inside a quoted string, whose opening quote is not part of it.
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
    // Catches a row added on one side only, but not two rows swapped.
    static_assert(sizeof rows / sizeof rows[0] == finding_rows);
    std::size_t r = wrong_version_row;
    std::int64_t facts[3] = {};
    switch (f.kind) {
    case finding_kind::wrong_version:
    case finding_kind::bad_count:
        // A missing word adds 1: bad_count_row is 2, so a missing count gives 3, no_count_row,
        // whose text shows no fact.
        r = (f.kind == finding_kind::bad_count ? bad_count_row : wrong_version_row) + f.word.missing;
        facts[0] = f.word.value;
        break;
    case finding_kind::cut_short:
        r = cut_short_row;
        facts[0] = f.cut.present;
        facts[1] = f.cut.count;
        break;
    case finding_kind::negative_addr:
        r = negative_drvaddr_row;
        facts[0] = f.addr.entry;
        facts[1] = f.addr.drvaddr;
        break;
    case finding_kind::small_drvsize:
        r = small_drvsize_row;
        facts[0] = f.size.entry;
        facts[1] = f.size.drvsize;
        facts[2] = f.size.body_length;
        break;
    case finding_kind::outside:
    case finding_kind::past_reach:
        r = f.kind == finding_kind::outside ? outside_row : past_reach_row;
        facts[0] = f.body.entry;
        facts[1] = f.body.start;
        facts[2] = f.body.end;
        break;
    case finding_kind::overlap:
        r = overlap_row;
        facts[0] = f.pair.entry;
        facts[1] = f.pair.inside;
        break;
    case finding_kind::many_managers:
        r = many_managers_row;
        facts[0] = f.managers.count;
        facts[1] = f.managers.first;
        facts[2] = f.managers.second;
        break;
    }
    return {rows[r].words, rows[r].json, {facts[0], facts[1], facts[2]}};
}

// Nothing checks the number of % marks against the facts, so a row's text may hold at most three.
line finding_words(const finding_parts& parts)
{
    line l;
    const std::int64_t* fact = parts.facts;
    for (const char* p = parts.words; *p; ++p) {
        if (*p != '%') {
            const char* q = p;
            // Stops on the last character before a % or the end, so that the loop's own step lands
            // on that mark. In "entry %: drvaddr" the first run is the six characters "entry ".
            while (q[1] && q[1] != '%')
                ++q;
            l.text(std::string_view(p, static_cast<std::size_t>(q - p + 1)));
            p = q;
        } else if (p[1] == 'h') {
            // Steps over the h, which would otherwise be printed as text.
            ++p;
            l.hex4(static_cast<std::uint16_t>(*fact++));
        } else {
            l.num(*fact++);
        }
    }
    return l;
}

std::string verdict_text(long findings)
{
    if (findings == 0) return "sound";
    return std::string(
        line("not sound: ").num(findings).text(findings == 1 ? " finding" : " findings").so_far());
}

line finding_words(const finding& f) { return finding_words(parts_of(f)); }

}  // namespace vordant
