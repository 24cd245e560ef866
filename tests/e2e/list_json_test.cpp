// vordant --list --json: the document byte for byte on small set files, a strict read of it, and
// its agreement with the text of --list, field by field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "fixture.h"
#include "json_reader.h"
#include "sets.h"

namespace {

using namespace sets;

// Overwrites two bytes in place, so the file keeps its length and all other offsets stay valid.
// The range from at to at + 2 must lie within b.
void put16(bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
// The value is signed because a drvaddr can be negative; damaged() plants -3 this way.
void put32(bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Offset in the file of a field of entry i: the version word and the count take 4 bytes, then come
// 80 bytes for each entry. For example, entry(4, DRVADDR) is 4 + 320 + 8 = 332.
std::size_t entry(std::size_t i, std::size_t field) { return 4 + 80 * i + field; }
constexpr std::size_t DRVADDR = 8, DRVSIZE = 16, LONGNAME = 16 + 22, CLASS = 16 + 8;

// Changes its own copy, and in it the short name alone. The long name stays, so B() renamed to
// <b>x</b> is still listed with the long name B.
driver renamed(driver d, std::string_view shortname)
{
    d.entry.shortname = setbuild::name8(shortname);
    return d;
}

// Short names and texts that need care: a quote, a backslash, control bytes, bytes of 0x80 and
// more, markup, a path; a long name with quotes and a backslash.
bytes odd_names()
{
    driver quoted = renamed(A(), "\"Q\\\"");
    // Thirteen characters without a terminating zero. The rest of the field stays as A() filled
    // it, and the listed name ends right after "ok".
    std::memcpy(quoted.entry.dh.longname.data(), "say \"hi\" \\ ok", 13);
    driver control = renamed(C(), "A\x01\x1b\x7f\t");
    // The literal is split after \x03 because a hex escape swallows the hex digits that follow it,
    // and D is one. Ten bytes are the nine written here and the closing zero. The two leading
    // bytes do not show in the listing and 0xe9 turns into a dot, so the class reads Dyn.mic.
    std::memcpy(control.entry.dh.class_.data(),
                "\x02\x03"
                "Dyn\xe9"
                "mic",
                10);
    // Control bytes and bytes from 0x80 up are each expected as one dot: the second name becomes
    // A.... and the last .t.., although its final two bytes are valid UTF-8. Quotes and
    // backslashes are kept and escaped, markup is left alone. None of this is damage, so the case
    // expects status 0.
    return set_of({quoted, control, renamed(B(), "<b>x</b>"), renamed(C(), "..\\..\\A"),
                   renamed(A(), "\xe9t\xc3\xa9")});
}

// A set file with a finding of most kinds: more than one manager, bodies that overlap, a drvsize
// below 64 whose body lies outside, a negative drvaddr.
bytes damaged()
{
    // Five entries put the first body at 4 + 400 = 404. With body lengths 900, 300, 400, 1000 and
    // 17 the bodies start at 404, 1304, 1604, 2004 and 3004, and the file ends at 3021. The
    // changes below touch the directory alone, so that length holds.
    bytes b = set_of({Q(0x0110), A(), P(0x0200), B(), C()});
    // The new start is 504, and the 17 bytes end at 521, well within entry 0's body from 404 to
    // 1304. This gives the overlap of entries 0 and 4.
    put32(b, entry(4, DRVADDR), 4 + 5 * 80 + 100);  // inside the first body
    // The body length is drvsize less 64 in 16 bits, so 10 wraps to 65482. The body then runs from
    // 2004 to 67486, past the end at 3021, and this one change yields two findings, small_drvsize
    // and outside. The part within the file still counts as covered, and takes in the 17 bytes
    // that entry 4 left.
    put16(b, entry(3, DRVSIZE), 10);
    // A negative start is expected as negative_drvaddr alone, without an outside finding on top.
    // The 300 bytes from 1304 to 1604 now belong to no body, which is the uncovered count of this
    // case.
    put32(b, entry(1, DRVADDR), -3);
    return b;
}

bytes cut_short()
{
    bytes b = set_of({A(), B(), C()});
    // Keeps the version and count, entry 0 and half of entry 1, 124 bytes in all. The count still
    // says 3, so one entry of three is listed. Its body, 244 to 544, lies outside the file, and
    // the 40 bytes of the half entry are reported as uncovered.
    b.resize(4 + 80 + 40);
    return b;
}

bytes text_file()
{
    // The first four bytes are taken as two little-endian words: "he" is 0x6568 or 25960, "ll" is
    // 0x6c6c or 27756. Such a count is out of range, so no entry is listed and the other 27 - 4 =
    // 23 bytes are uncovered.
    const std::string t = "hello, this is no set file\n";
    return bytes(t.begin(), t.end());
}

struct json_case {
    // Becomes part of the googletest name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    std::string name;
    // A function and not the bytes themselves, so a file is built when its test runs and not while
    // the table is set up.
    std::function<bytes()> file;
    // 0 for a sound file, 1 as soon as there is a finding. In both cases the document goes to
    // standard output and standard error stays empty.
    int status;
    std::string json;
};

// The instantiated tests run as Cases/ListJson. That keeps them apart from the plain TESTs named
// ListJson below, since googletest wants a single fixture class for each suite name.
class ListJson : public testing::TestWithParam<json_case> {};

TEST_P(ListJson, IsTheDocumentOfTheListing)
{
    const json_case& c = GetParam();
    fixture::temp_dir dir;
    const bytes file = c.file();
    fixture::write_file(dir / S, file);
    // The set is typed without its extension, while the document must give the path as MAIN.SET.
    const fixture::result r = fixture::run({"--list", "--json", "MAIN"}, fixture::in(dir.path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.json);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fixture::read_file(dir / S), file);  // read only
    // The set file must be the sole entry left, so a run may not leave a temporary or backup file
    // behind.
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
}

// Each expected document is spelled out in full, so key order, line breaks and escapes are fixed
// as well as values. Adjacent literals join into one string: a break in the source, even within a
// key, means nothing, and a line ends only at \n. A file too short for its version or count has
// null there, not 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListJson,
    testing::Values(
        json_case{"Sound",
                  [] {
                      // The 100 extra bytes lie in no body: 4 + 160 + 300 + 900 + 100 = 1464. They
                      // show up as uncovered, yet the file stays sound and the status 0.
                      return set_of({A(), Q(0x0120)}, {{}, 100});
                  },
                  0,
                  "{\"path\":\"MAIN.SET\",\"length\":1464,\"version\":256,\"count\":2,\n"
                  "\"entries\":[\n"
                  "{\"index\":0,\"reported\":false,\"short_name\":\"A\",\"drvsize\":364,\"body_length\":300,"
                  "\"drvaddr\":164,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\","
                  "\"manager\":null,\"long_name\":\"A\"},\n"
                  "{\"index\":1,\"reported\":true,\"short_name\":\"QUILDOR\",\"drvsize\":964,\"body_length\":"
                  "900,\"drvaddr\":564,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\","
                  "\"manager\":{\"family\":\"QUILDOR\",\"version\":\"1.20\"},\"long_name\":\"QUILDOR\"}\n"
                  "],\n"
                  "\"findings\":[],\n"
                  "\"uncovered\":100,\"sound\":true,\"verdict\":\"sound\"}\n"},
        json_case{
            "Damaged", damaged, 1,
            "{\"path\":\"MAIN.SET\",\"length\":3021,\"version\":256,\"count\":5,\n"
            "\"entries\":[\n"
            "{\"index\":0,\"reported\":true,\"short_name\":\"QUILDOR\",\"drvsize\":964,\"body_length\":900,"
            "\"drvaddr\":404,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\",\"manager\":"
            "{\"family\":\"QUILDOR\",\"version\":\"1.10\"},\"long_name\":\"QUILDOR\"},\n"
            "{\"index\":1,\"reported\":false,\"short_name\":\"A\",\"drvsize\":364,\"body_length\":300,"
            "\"drvaddr\":-3,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\",\"manager\":"
            "null,\"long_name\":\"A\"},\n"
            "{\"index\":2,\"reported\":false,\"short_name\":\"PELLDOR\",\"drvsize\":464,\"body_length\":400,"
            "\"drvaddr\":1604,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\","
            "\"manager\":{\"family\":\"PELLDOR\",\"version\":\"2.0\"},\"long_name\":\"PELLDOR\"},\n"
            "{\"index\":3,\"reported\":false,\"short_name\":\"B\",\"drvsize\":10,\"body_length\":65482,"
            "\"drvaddr\":2004,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\","
            "\"manager\":null,\"long_name\":\"B\"},\n"
            "{\"index\":4,\"reported\":false,\"short_name\":\"C\",\"drvsize\":81,\"body_length\":17,"
            "\"drvaddr\":504,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\",\"manager\":"
            "null,\"long_name\":\"C\"}\n"
            "],\n"
            "\"findings\":[\n"
            "{\"kind\":\"negative_drvaddr\",\"entries\":[1],\"drvaddr\":-3,\"text\":\"entry 1: drvaddr -3 is "
            "negative\"},\n"
            "{\"kind\":\"small_drvsize\",\"entries\":[3],\"drvsize\":10,\"body_length\":65482,\"text\":"
            "\"entry 3: drvsize 10 is below 64; its body length wraps to 65482\"},\n"
            "{\"kind\":\"outside\",\"entries\":[3],\"start\":2004,\"end\":67486,\"text\":\"entry 3: body "
            "from 2004 to 67486 lies outside the file\"},\n"
            "{\"kind\":\"overlap\",\"entries\":[0,4],\"text\":\"entries 0 and 4: bodies overlap\"},\n"
            "{\"kind\":\"many_managers\",\"entries\":[0,2],\"count\":2,\"text\":\"2 manager entries, the "
            "first two 0 and 2\"}\n"
            "],\n"
            "\"uncovered\":300,\"sound\":false,\"verdict\":\"not sound: 5 findings\"}\n"},
        json_case{"CutShort", cut_short, 1,
                  "{\"path\":\"MAIN.SET\",\"length\":124,\"version\":256,\"count\":3,\n"
                  "\"entries\":[\n"
                  "{\"index\":0,\"reported\":false,\"short_name\":\"A\",\"drvsize\":364,\"body_length\":300,"
                  "\"drvaddr\":244,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\","
                  "\"manager\":null,\"long_name\":\"A\"}\n"
                  "],\n"
                  "\"findings\":[\n"
                  "{\"kind\":\"cut_short\",\"entries\":[],\"present\":1,\"count\":3,\"text\":\"directory cut "
                  "short: 1 of 3 entries in the file\"},\n"
                  "{\"kind\":\"outside\",\"entries\":[0],\"start\":244,\"end\":544,\"text\":\"entry 0: body "
                  "from 244 to 544 lies outside the file\"}\n"
                  "],\n"
                  "\"uncovered\":40,\"sound\":false,\"verdict\":\"not sound: 2 findings\"}\n"},
        json_case{"OddNames", odd_names, 0,
                  "{\"path\":\"MAIN.SET\",\"length\":2038,\"version\":256,\"count\":5,\n"
                  "\"entries\":[\n"
                  "{\"index\":0,\"reported\":false,\"short_name\":\"\\\"Q\\\\\\\"\",\"drvsize\":364,\"body_"
                  "length\":300,\"drvaddr\":404,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":"
                  "\"Dynamic\",\"manager\":null,\"long_name\":\"say \\\"hi\\\" \\\\ ok\"},\n"
                  "{\"index\":1,\"reported\":false,\"short_name\":\"A....\",\"drvsize\":81,\"body_length\":"
                  "17,\"drvaddr\":704,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dyn.mic\","
                  "\"manager\":null,\"long_name\":\"C\"},\n"
                  "{\"index\":2,\"reported\":false,\"short_name\":\"<b>x</"
                  "b>\",\"drvsize\":1064,\"body_length\":1000,\"drvaddr\":721,\"date\":\"1993-01-01\","
                  "\"time\":\"12:00:00\",\"class\":\"Dynamic\",\"manager\":null,\"long_name\":\"B\"},\n"
                  "{\"index\":3,\"reported\":false,\"short_name\":\"..\\\\..\\\\A\",\"drvsize\":81,\"body_"
                  "length\":17,\"drvaddr\":1721,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":"
                  "\"Dynamic\",\"manager\":null,\"long_name\":\"C\"},\n"
                  "{\"index\":4,\"reported\":false,\"short_name\":\".t..\",\"drvsize\":364,\"body_length\":"
                  "300,\"drvaddr\":1738,\"date\":\"1993-01-01\",\"time\":\"12:00:00\",\"class\":\"Dynamic\","
                  "\"manager\":null,\"long_name\":\"A\"}\n"
                  "],\n"
                  "\"findings\":[],\n"
                  "\"uncovered\":0,\"sound\":true,\"verdict\":\"sound\"}\n"},
        json_case{"NoBytes", [] { return bytes{}; }, 1,
                  "{\"path\":\"MAIN.SET\",\"length\":0,\"version\":null,\"count\":null,\n"
                  "\"entries\":[],\n"
                  "\"findings\":[\n"
                  "{\"kind\":\"no_version\",\"entries\":[],\"text\":\"no version word: the file is shorter "
                  "than 2 bytes\"},\n"
                  "{\"kind\":\"no_count\",\"entries\":[],\"text\":\"no entry count: the file is shorter than "
                  "4 bytes\"}\n"
                  "],\n"
                  "\"uncovered\":0,\"sound\":false,\"verdict\":\"not sound: 2 findings\"}\n"},
        json_case{"NoSetFile", text_file, 1,
                  "{\"path\":\"MAIN.SET\",\"length\":27,\"version\":25960,\"count\":27756,\n"
                  "\"entries\":[],\n"
                  "\"findings\":[\n"
                  "{\"kind\":\"wrong_version\",\"entries\":[],\"version\":25960,\"text\":\"version word "
                  "0x6568 is not 0x0100\"},\n"
                  "{\"kind\":\"bad_count\",\"entries\":[],\"count\":27756,\"text\":\"entry count 27756 lies "
                  "outside 0 to 818\"}\n"
                  "],\n"
                  "\"uncovered\":23,\"sound\":false,\"verdict\":\"not sound: 2 findings\"}\n"}),
    [](const testing::TestParamInfo<json_case>& info) { return info.param.name; });

std::string hex4(std::int64_t v)
{
    // Room for "0x", four digits and the closing zero, which suits a 16-bit word; 256 gives
    // 0x0100.
    char b[8];
    std::snprintf(b, sizeof b, "0x%04x", static_cast<unsigned>(v));
    return b;
}

// A finding's text, worded from its kind and its facts as the text of --list words it.
std::string worded(const json::value& f)
{
    // Each branch below also asks for the number of entries its kind must name. A finding with the
    // right kind but too many or too few entries therefore falls through to the last line.
    const std::string& kind = f["kind"].text;
    const auto fact = [&](const char* name) { return std::to_string(f[name].number); };
    // Within this function the name hides the offset helper entry() above. The index is a position
    // in the finding's own list, not in the directory: for entries [0,4], entry(1) gives "4".
    const auto entry = [&](std::size_t i) { return std::to_string(f["entries"].items.at(i).number); };
    const std::size_t entries = f["entries"].items.size();
    if (kind == "wrong_version" && entries == 0)
        return "version word " + hex4(f["version"].number) + " is not 0x0100";
    if (kind == "no_version" && entries == 0) return "no version word: the file is shorter than 2 bytes";
    if (kind == "bad_count" && entries == 0) return "entry count " + fact("count") + " lies outside 0 to 818";
    if (kind == "no_count" && entries == 0) return "no entry count: the file is shorter than 4 bytes";
    if (kind == "cut_short" && entries == 0)
        return "directory cut short: " + fact("present") + " of " + fact("count") + " entries in the file";
    if (kind == "negative_drvaddr" && entries == 1)
        return "entry " + entry(0) + ": drvaddr " + fact("drvaddr") + " is negative";
    if (kind == "small_drvsize" && entries == 1)
        return "entry " + entry(0) + ": drvsize " + fact("drvsize") +
               " is below 64; its body length wraps to " + fact("body_length");
    // Both kinds carry the same facts and differ in the closing words alone. 2147483647 is the
    // largest value a signed 32-bit drvaddr can hold.
    if ((kind == "outside" || kind == "past_reach") && entries == 1)
        return "entry " + entry(0) + ": body from " + fact("start") + " to " + fact("end") +
               (kind == "outside" ? " lies outside the file"
                                  : " ends past 2147483647, where no body may reach");
    if (kind == "overlap" && entries == 2)
        return "entries " + entry(0) + " and " + entry(1) + ": bodies overlap";
    if (kind == "many_managers" && entries == 2)
        return fact("count") + " manager entries, the first two " + entry(0) + " and " + entry(1);
    // Matches no real wording, so an unknown kind or a wrong entry count fails the comparison in
    // listing_of() and shows the kind in the message.
    return "no such finding: " + kind;
}

// An entry's line in the columns of --list, from its fields in the document.
std::string entry_line(const json::value& e)
{
    // Starts as a row of blanks, over which the fields are written in place. Each write replaces
    // as many characters as it brings, so the columns after it do not shift.
    std::string b(133, ' ');
    // Aligns a number so that its last digit stands just before column end: a drvsize of 364 with
    // end 23 fills columns 20 to 22. The text must not be longer than end, or the start position
    // would wrap below zero.
    const auto right = [&](std::size_t end, const char* name) {
        const std::string t = std::to_string(e[name].number);
        b.replace(end - t.size(), t.size(), t);
    };
    const auto at = [&](std::size_t column, const std::string& t) { b.replace(column, t.size(), t); };
    right(4, "index");
    if (e["reported"].truth) b[4] = '*';
    at(6, e["short_name"].text);
    right(23, "drvsize");
    right(30, "body_length");
    right(42, "drvaddr");
    at(44, e["date"].text);
    at(55, e["time"].text);
    at(65, e["class"].text);
    // The two manager columns stay blank for an entry whose manager is null.
    if (!e["manager"].null()) {
        at(81, e["manager"]["family"].text);
        at(89, e["manager"]["version"].text);
    }
    at(95, e["long_name"].text);
    // The text listing has no blanks at the end of a row. The index is written in every case, so a
    // last non-blank character is always found.
    return b.substr(0, b.find_last_not_of(' ') + 1);
}

using keys = std::vector<std::string>;

// The text of --list as the document's fields give it, each field checked for its type.
std::string listing_of(const json::value& d)
{
    // The checks here are EXPECTs because an ASSERT needs a function that returns void. Comparing
    // the key lists as vectors fixes their order too, and the extra parentheses keep the commas in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(d.keys, (keys{"path", "length", "version", "count", "entries", "findings", "uncovered", "sound",
                            "verdict"}));
    // A null version reads "none" and a null count "no", which differs from a count of zero: an
    // empty file gives "version word none, no entries, 0 bytes".
    std::string text =
        d["path"].text + ": version word " + (d["version"].null() ? "none" : hex4(d["version"].number)) +
        ", " + (d["count"].null() ? "no" : std::to_string(d["count"].number)) + " entries, " +
        std::to_string(d["length"].number) + " bytes\n" +
        "   #  short     drvsize   body     drvaddr  date       time      class           manager "
        "      long name\n";
    for (const json::value& e : d["entries"].items) {
        EXPECT_EQ(e.keys, (keys{"index", "reported", "short_name", "drvsize", "body_length", "drvaddr",
                                "date", "time", "class", "manager", "long_name"}));
        for (const char* n : {"index", "drvsize", "body_length", "drvaddr"})
            EXPECT_EQ(e[n].is, json::value::type::number) << n;
        for (const char* n : {"short_name", "date", "time", "class", "long_name"})
            EXPECT_EQ(e[n].is, json::value::type::string) << n;
        EXPECT_EQ(e["reported"].is, json::value::type::boolean);
        if (!e["manager"].null()) {
            EXPECT_EQ(e["manager"].keys, (keys{"family", "version"}));
        }
        text += entry_line(e) + "\n";
    }
    for (const json::value& f : d["findings"].items) {
        // Rebuilds the sentence from the finding's separate facts, so a fact that disagrees with
        // its own text is caught even where the text matches the listing.
        EXPECT_EQ(f["text"].text, worded(f));
        // The keys in between depend on the kind, so just the first and the last are checked here.
        EXPECT_EQ(f.keys.front(), "kind");
        EXPECT_EQ(f.keys.back(), "text");
        text += "finding: " + f["text"].text + "\n";
    }
    const std::size_t n = d["findings"].items.size();
    // Soundness hangs on the findings alone; uncovered bytes do not count against it.
    EXPECT_EQ(d["sound"].truth, n == 0);
    EXPECT_EQ(d["verdict"].text,
              n == 0 ? std::string("sound")
                     : "not sound: " + std::to_string(n) + (n == 1 ? " finding" : " findings"));
    // The text leaves this line out when nothing is uncovered, while the document gives the field
    // even when it is 0.
    if (d["uncovered"].number > 0)
        text += "information: " + std::to_string(d["uncovered"].number) + " bytes that no body covers\n";
    return text + d["verdict"].text + "\n";
}

// The document is valid JSON and says what the text says, field by field, with the same status:
// on the files above, the example, and (where a run is quick) every seed of the fuzzer.
TEST(ListJson, ReadsAsJsonAndAgreesWithTheTextFieldByField)
{
    std::vector<std::pair<std::string, bytes>> files{
        {"sound", set_of({A(), Q(0x0120), B()}, {{}, 7})},
        {"damaged", damaged()},
        {"cut short", cut_short()},
        {"odd names", odd_names()},
        {"no bytes", bytes{}},
        {"no set file", text_file()},
        {"example", fixture::read_file(EXAMPLES_DIR "/TABULON.SET")}};
    // The directory is read at run time, so a new seed is covered without a change here. Its file
    // name goes along to identify it in a failure message.
    if (!fixture::on_dos)
        for (const auto& seed :
             std::filesystem::directory_iterator(fixture::native(SOURCE_DIR "/tests/fuzz/corpus")))
            files.emplace_back(seed.path().filename().string(), fixture::read_file(seed.path().string()));
    for (const auto& [name, content] : files) {
        fixture::temp_dir dir;
        fixture::write_file(dir / S, content);
        // Both runs get the same bytes, directory and spelling of the name, so the option --json
        // is all that differs. The path stands in both outputs, and a different spelling could
        // make them disagree.
        const fixture::result text = fixture::run({"--list", "main.set"}, fixture::in(dir.path()));
        const fixture::result doc = fixture::run({"--list", "--json", "main.set"}, fixture::in(dir.path()));
        EXPECT_EQ(doc.status, text.status) << name;
        json::reader r(doc.out);
        const std::optional<json::value> d = r.document();
        // Has to be an ASSERT, since the next line dereferences d. It ends the whole test at the
        // first unreadable document, while the EXPECTs let the loop go on to the other files.
        ASSERT_TRUE(d) << name << ": " << r.error << "\n" << doc.out;
        // The listing is rebuilt from the document and compared whole, so a wrong value in any
        // printed column shows up as a difference.
        EXPECT_EQ(listing_of(*d), text.out) << name;
    }
}

// A set file that cannot be read: the line of --list on standard error, nothing on standard output.
TEST(ListJson, ASetFileThatCannotBeOpenedIsNamedAsByTheText)
{
    fixture::temp_dir dir;
    const fixture::result text = fixture::run({"--list", "NONE"}, fixture::in(dir.path()));
    const fixture::result doc = fixture::run({"--list", "--json", "NONE"}, fixture::in(dir.path()));
    EXPECT_EQ(doc.status, 1);
    EXPECT_EQ(doc.out, "");
    EXPECT_EQ(doc.err, text.err);
    // The closing words come from the host's own error text, hence the helper. On DOS the
    // comparison with the text run above has to do.
    if (!fixture::on_dos) {
        EXPECT_EQ(doc.err, "vordant: NONE.SET: cannot be opened: " + fixture::no_such_file() + "\n");
    }
    // The directory began empty, so a failed run must not create the file it was asked for.
    EXPECT_TRUE(fixture::list_dir(dir.path()).empty());
}

}  // namespace

// A path is given as it was typed, valid JSON whatever its bytes: a quote and a control character
// escaped, UTF-8 kept, a byte that is no part of UTF-8 as U+FFFD. (A backslash is a path's
// separator, escaped in the short names above.)
TEST(ListJson, APathIsAJsonStringWhateverItsBytes)
{
    if (fixture::on_dos || fixture::on_windows) GTEST_SKIP() << "a file name of the host takes no such bytes";
    fixture::temp_dir dir;
    // After the q come a quote, the control byte 0x01, the two UTF-8 bytes of é, and 0xff, which
    // can occur nowhere in UTF-8.
    const std::string name = "q\"\x01\xc3\xa9\xff.SET";
    // A set without entries is still sound, which is why status 0 is expected below.
    fixture::write_file(dir / name, set_of({}));
    const fixture::result r = fixture::run({"--list", "--json", name}, fixture::in(dir.path()));
    EXPECT_EQ(r.status, 0);
    // The path is the first key and this name has no comma, so the text up to the first comma is
    // exactly the path member, closing quote included.
    EXPECT_EQ(r.out.substr(0, r.out.find(',')), "{\"path\":\"q\\\"\\u0001\xc3\xa9\\ufffd.SET\"");
    json::reader reader(r.out);
    const std::optional<json::value> d = reader.document();
    ASSERT_TRUE(d) << reader.error;
    // Read back, the escapes turn into the original quote and control byte, but 0xff has become
    // the three bytes of U+FFFD. The typed name therefore cannot be recovered from the document in
    // that case.
    EXPECT_EQ((*d)["path"].text, "q\"\x01\xc3\xa9\xef\xbf\xbd.SET");
}
