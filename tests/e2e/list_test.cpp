// vordant --list: the listing and the integrity check of set files made by the test helpers,
// each row with its status and its lines written out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

// Copies the value in the host's byte order, and memcpy keeps odd offsets legal. There is no
// bounds check: at + 2 must not pass the end of b.
void put16(bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
// Takes a signed value, so a case can plant a negative address; at + 4 must lie within b.
void put32(bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
// Offsets in entry i of a set file's directory.
std::size_t entry(std::size_t i, std::size_t field) { return 4 + 80 * i + field; }
// Byte offsets inside one 80-byte entry, passed to entry() as its field: entry(1, DRVADDR) is 4 +
// 80 + 8 = 92 and entry(1, DRVSIZE) is 100. The address is patched with put32 and the size with
// put16, so the width has to be matched by hand.
constexpr std::size_t DRVADDR = 8, DRVSIZE = 16;

// One set file and the whole listing expected for it. The name becomes the suffix of the test's
// name, so it must be unique and made of letters and digits.
struct list_case {
    std::string name;
    // A function rather than the bytes themselves, so the file is built when the test runs and not
    // while the cases are being registered.
    std::function<bytes()> file;
    int status;
    std::vector<std::string> lines;  // after the header line and the column line
};

// Carries the parameter for TEST_P alone. The plain TEST cases below share the suite name List but
// derive from testing::Test, and the parameterised ones run as Cases/List, so the two kinds do not
// clash.
class List : public testing::TestWithParam<list_case> {};

const std::string columns =
    "   #  short     drvsize   body     drvaddr  date       time      class           manager       long "
    "name";

TEST_P(List, ListsEveryEntryAndChecksTheFormat)
{
    const list_case& c = GetParam();
    fixture::temp_dir dir;
    // Built once and kept, because the same bytes are compared with the file after the run.
    const bytes file = c.file();
    fixture::write_file(dir / S, file);
    // The argument has no extension; the program has to add it to find the file written above.
    const fixture::result r = fixture::run({"--list", "MAIN"}, fixture::in(dir.path()));
    EXPECT_EQ(r.status, c.status);
    std::string want;
    for (const std::string& l : c.lines)
        want += l + "\n";
    // Finds the end of the second line. With one newline in the output the outer search fails;
    // with none, npos + 1 wraps to 0 and it fails as well, so the assertion below covers both.
    const std::size_t second = r.out.find('\n', r.out.find('\n') + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    // The length second - first reaches from the character after the first newline up to and
    // including the second one, hence the "\n" added to columns.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, second - r.out.find('\n')), columns + "\n");
    // Compares all the rest, so an extra, missing or reordered finding fails the case too.
    EXPECT_EQ(r.out.substr(second + 1), want);
    EXPECT_EQ(fixture::read_file(dir / S), file);  // read only
    // Listing must leave no other file in the directory, such as a lock or a temporary one.
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, List,
    testing::Values(list_case{"SoundWithQuildor",
                              [] {
                                  return set_of({A(), carried_Q(), B()});
                              },
                              0,
                              {"   0  A             364    300         244  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "   1* QUILDOR     22090  22026         544  1989-07-06 11:28:40  Dynamic     "
                               "    QUILDOR 1.20  Add-in Manager Stub 1.20",
                               "   2  B            1064   1000       22570  1993-01-01 12:00:00  Dynamic     "
                               "                  B",
                               "sound"}},
                    list_case{"SoundWithPelldor",
                              [] {
                                  return set_of({carried_P(), C()});
                              },
                              0,
                              {"   0* PELLDOR       585    521         164  1989-07-06 11:28:40  Dynamic     "
                               "    PELLDOR 2.0   .EXE loader 2.00",
                               "   1  C              81     17         685  1993-01-01 12:00:00  Dynamic     "
                               "                  C",
                               "sound"}},
                    list_case{"GapIsInformationOnly",
                              [] {
                                  return set_of({A(), B()}, {{}, 100});
                              },
                              0,
                              {"   0  A             364    300         164  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "   1  B            1064   1000         564  1993-01-01 12:00:00  Dynamic     "
                               "                  B",
                               "information: 100 bytes that no body covers", "sound"}},
                    list_case{"DatesAndTimesAsTheirBitsGiveEachPart",
                              [] {
                                  // The least and the greatest words, and a leap day's last moment.
                                  driver a = A(), b = B(), c = C();
                                  a.entry.date = a.entry.time = 0;
                                  b.entry.date = b.entry.time = 0xFFFF;
                                  c.entry.date = 0x285D;
                                  c.entry.time = 0xBF7D;
                                  return set_of({a, b, c});
                              },
                              0,
                              {"   0  A             364    300         244  1980-00-00 00:00:00  Dynamic     "
                               "                  A",
                               "   1  B            1064   1000         544  2107-15-31 31:63:62  Dynamic     "
                               "                  B",
                               "   2  C              81     17        1544  2000-02-29 23:59:58  Dynamic     "
                               "                  C",
                               "sound"}},
                    list_case{"WrongVersionWord",
                              [] {
                                  bytes b = set_of({A()});
                                  put16(b, 0, 0x0200);
                                  return b;
                              },
                              1,
                              {"   0  A             364    300          84  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "finding: version word 0x0200 is not 0x0100", "not sound: 1 finding"}},
                    list_case{"NegativeCount",
                              [] {
                                  bytes b = set_of({A()});
                                  put16(b, 2, 0xFFFF);
                                  return b;
                              },
                              1,
                              {"finding: entry count -1 lies outside 0 to 818",
                               "information: 380 bytes that no body covers", "not sound: 1 finding"}},
                    list_case{"CountAbove818",
                              [] {
                                  bytes b = set_of({A()});
                                  put16(b, 2, 819);
                                  return b;
                              },
                              1,
                              {"finding: entry count 819 lies outside 0 to 818",
                               "information: 380 bytes that no body covers", "not sound: 1 finding"}},
                    list_case{"DirectoryCutShort",
                              [] {
                                  bytes b = set_of({A(), B(), C()});
                                  b.resize(4 + 80 + 40);
                                  return b;
                              },
                              1,
                              {"   0  A             364    300         244  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "finding: directory cut short: 1 of 3 entries in the file",
                               "finding: entry 0: body from 244 to 544 lies outside the file",
                               "information: 40 bytes that no body covers", "not sound: 2 findings"}},
                    list_case{"BodyEndsOutside",
                              [] {
                                  bytes b = set_of({A(), B()});
                                  b.resize(b.size() - 10);
                                  return b;
                              },
                              1,
                              {"   0  A             364    300         164  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "   1  B            1064   1000         464  1993-01-01 12:00:00  Dynamic     "
                               "                  B",
                               "finding: entry 1: body from 464 to 1464 lies outside the file",
                               "not sound: 1 finding"}},
                    list_case{"NegativeDrvaddr",
                              [] {
                                  bytes b = set_of({A(), B()});
                                  put32(b, entry(1, DRVADDR), -5);
                                  return b;
                              },
                              1,
                              {"   0  A             364    300         164  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "   1  B            1064   1000          -5  1993-01-01 12:00:00  Dynamic     "
                               "                  B",
                               "finding: entry 1: drvaddr -5 is negative",
                               "information: 1000 bytes that no body covers", "not sound: 1 finding"}},
                    list_case{"DrvsizeBelow64",
                              [] {
                                  bytes b = set_of({A(), C()});
                                  put16(b, entry(1, DRVSIZE), 10);
                                  return b;
                              },
                              1,
                              {"   0  A             364    300         164  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "   1  C              10  65482         464  1993-01-01 12:00:00  Dynamic     "
                               "                  C",
                               "finding: entry 1: drvsize 10 is below 64; its body length wraps to 65482",
                               "finding: entry 1: body from 464 to 65946 lies outside the file",
                               "not sound: 2 findings"}},
                    list_case{"BodiesOverlap",
                              [] {
                                  bytes b = set_of({A(), B(), C()});
                                  put32(b, entry(2, DRVADDR), 4 + 240 + 100);  // inside A's body
                                  return b;
                              },
                              1,
                              {"   0  A             364    300         244  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "   1  B            1064   1000         544  1993-01-01 12:00:00  Dynamic     "
                               "                  B",
                               "   2  C              81     17         344  1993-01-01 12:00:00  Dynamic     "
                               "                  C",
                               "finding: entries 0 and 2: bodies overlap",
                               "information: 17 bytes that no body covers", "not sound: 1 finding"}},
                    list_case{"MoreThanOneManager",
                              [] {
                                  return set_of({Q(0x0110), A(), P(0x0200)});
                              },
                              1,
                              {"   0* QUILDOR       964    900         244  1993-01-01 12:00:00  Dynamic     "
                               "    QUILDOR 1.10  QUILDOR",
                               "   1  A             364    300        1144  1993-01-01 12:00:00  Dynamic     "
                               "                  A",
                               "   2  PELLDOR       464    400        1444  1993-01-01 12:00:00  Dynamic     "
                               "    PELLDOR 2.0   PELLDOR",
                               "finding: 2 manager entries, the first two 0 and 2", "not sound: 1 finding"}}),
    [](const testing::TestParamInfo<list_case>& info) { return info.param.name; });

TEST(List, TheHeaderNamesThePathTheVersionTheCountAndTheLength)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / S, set_of({A(), B()}));
    // Another extension is given on purpose: it is replaced by .SET, while the name keeps the
    // lower case it was typed in.
    const fixture::result r = fixture::run({"--list", "main.bak"}, fixture::in(dir.path()));
    EXPECT_EQ(r.status, 0);
    // The length is 4 + 2 * 80 + 300 + 1000 = 1464.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "main.SET: version word 0x0100, 2 entries, 1464 bytes");
}

TEST(List, ASetFileThatCannotBeOpenedIsNamedWithTheReasonOnStandardError)
{
    struct row {
        const char* name;
        char type;  // what stands under NAME.SET: 0 nothing, 'd' a directory, 'p' a FIFO
        std::string reason;
    };
    std::vector<row> rows{{"NONE", 0, fixture::no_such_file()}};
    if (!fixture::on_dos && !fixture::on_windows) {
        rows.push_back({"DIR", 'd', "Is a directory"});
        rows.push_back({"FIFO", 'p', "it is not a regular file"});
    }
    for (const row& c : rows) {
        fixture::temp_dir dir;
        if (c.type == 'd') fixture::make_dir(dir / "DIR.SET");
        if (c.type == 'p') {
            ASSERT_TRUE(fixture::make_fifo(dir / "FIFO.SET"));
        }
        const fixture::result r = fixture::run({"--list", c.name}, fixture::in(dir.path()));
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        if (!fixture::on_dos) {
            EXPECT_EQ(r.err,
                      "vordant: " + std::string(c.name) + ".SET: cannot be opened: " + c.reason + "\n");
        }
        EXPECT_EQ(fixture::list_dir(dir.path()).size(), c.type ? 1u : 0u) << c.name;
    }
}

}  // namespace

TEST(List, ControlCharactersOfAPathAreShownEscapedInItsFailureLine)
{
    if (fixture::on_dos) GTEST_SKIP() << "a DOS command line carries no control characters";
    fixture::temp_dir dir;
    // Newline, tab and carriage return are shown by their letter escapes, and the escape character
    // as \x1b. Printed raw, the second path would clear a terminal's screen.
    for (const auto& [given, shown] : std::vector<std::pair<std::string, std::string>>{
             {"a\nb", "a\\nb"}, {"\x1b[2J", "\\x1b[2J"}, {"t\tr\r", "t\\tr\\r"}}) {
        const fixture::result r = fixture::run({"--list", given + ".SET"}, fixture::in(dir.path()));
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        // Stops before the reason, whose wording is not checked here.
        const std::string head = "vordant: " + shown + ".SET: cannot be opened: ";
        EXPECT_EQ(r.err.substr(0, head.size()), head);
        // The one newline is the end of the message; a raw one from the path would make two.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << shown;
    }
}

// A body inside a sparse set file of 3 GiB that ends past 2^31 - 1: every reader refuses it alike,
// the listing as not sound, the extraction, and the rewrites.
TEST(List, ABodyPastWhatABodyMayReachIsRefusedByEveryReader)
{
    if (fixture::on_dos) GTEST_SKIP() << "DOSBox holds no file of 3 GiB";
    fixture::temp_dir dir;
    // Kept in a variable because its body length sets the address and its bytes are written there
    // again. The names from sets are visible here although the using directive stands in the
    // unnamed namespace, since such directives carry through to the enclosing scope.
    const driver a = A();
    bytes f = set_of({a, B()});
    // The start still fits a signed 32-bit field but the end does not: 2147483647 - 300 + 100 =
    // 2147483447, and 300 bytes from there end at 2147483747, 100 past the limit.
    const std::int32_t addr = 0x7FFFFFFF - static_cast<std::int32_t>(a.body.size()) + 100;
    put32(f, entry(0, DRVADDR), addr);
    fixture::write_file(dir / S, f);
    {
        // Opening with in as well as out keeps the directory already written; out alone would
        // empty the file. The block closes the stream, and so flushes it, before the file is
        // resized.
        std::fstream out(fixture::native(dir / S), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(addr);
        out.write(reinterpret_cast<const char*>(a.body.data()), static_cast<std::streamsize>(a.body.size()));
    }
    // Makes the file 3221225472 bytes long, well past the body's end, so the refusal cannot come
    // from a body outside the file. The ull suffix is needed because 3 << 30 overflows an int.
    std::filesystem::resize_file(fixture::native(dir / S), 3ull << 30);
    // The end is summed in 64 bits, as addr + 300 would overflow 32.
    const std::string finding = "entry 0: body from " + std::to_string(addr) + " to " +
                                std::to_string(addr + static_cast<std::int64_t>(a.body.size())) +
                                " ends past 2147483647, where no body may reach";
    const fixture::result list = fixture::run({"--list", S}, fixture::in(dir.path()));
    EXPECT_EQ(list.status, 1);
    // Searches for the line instead of comparing the whole listing, so the rows and any
    // information lines are not pinned down here.
    EXPECT_NE(list.out.find("finding: " + finding + "\n"), std::string::npos) << list.out;
    const fixture::result extract = fixture::run({"--extract", S, "A"}, fixture::in(dir.path()));
    EXPECT_EQ(extract.status, 1);
    EXPECT_EQ(extract.err, "vordant: " + finding + ": A not extracted\n");
    // Removes B, whose own entry is in order: the bad entry 0 alone must stop the rewrite.
    const fixture::result del = fixture::run({"--delete", S, "B"}, fixture::in(dir.path()));
    EXPECT_EQ(del.status, 1);
    EXPECT_EQ(del.err, "vordant: MAIN.SET: " + finding + "; it is not rewritten\n" +
                           "vordant: nothing was removed from MAIN.SET\n");
    // No extracted driver, lock file or half-written copy may remain after the three refusals.
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
}
