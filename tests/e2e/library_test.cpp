// The set file as a library: --extract, --add and --delete, each with the files of its directory
// before and after, byte for byte, its lines and its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "base/ascii.h"
#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

// The date and time that every driver of the tests bears (setbuild::make_driver), given to the
// driver files too, so that an entry added from one gets them.
constexpr std::uint16_t DATE = 0x1A21, TIME = 0x6000;

// With a seed of 0 this gives d under another short name, its body and the rest of its entry
// unchanged. Another seed builds a new driver 8 body bytes longer than d, of which only the body's
// length is taken. So named(b, "B", 77) has a body of 1008 bytes and a driver file of 1072,
// against 1064 for b, and a replacement shows in the size as well as in the bytes.
driver named(const driver& d, std::string_view name, std::uint32_t seed = 0)
{
    driver n = d;
    n.entry.shortname = setbuild::name8(name);
    // The copy and its new short name are dropped here, so a change made to d's entry before the
    // call does not survive a seed.
    if (seed) n = setbuild::make_driver(name, d.body.size() + 8, seed);
    return n;
}

using files = std::vector<std::pair<std::string, bytes>>;

// The tables below fill this by position, without field names, so a new field belongs at the end
// or every row must change.
struct library_case {
    std::string name;
    // Written into a fresh temporary directory before the run. A name needs at least four
    // characters, because the test takes its last four to find the driver files.
    files before;
    // Everything after the program's name, the option word included.
    std::vector<std::string> args;
    // 0 when the whole request was carried out, 1 when a part of it was refused or not found, even
    // if other drivers were extracted.
    int status;
    std::string out;
    std::string err;  // standard error (DOSBox shows it on its console: not compared there)
    files after;      // every file of the directory afterwards
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// library_case. Without it a failing row would be printed as a dump of the struct's raw bytes.
void PrintTo(const library_case& c, std::ostream* os) { *os << c.name; }

// Expected and listed names both go through this, so on MS-DOS "c.drv" and "C.DRV" count as one
// name. Elsewhere the name comes back as it is, and a wrong case in a file name fails the test.
std::string dos_case(std::string name)
{
    if (fixture::on_dos)
        for (char& c : name)
            c = ascii::upper(c);
    return name;
}

// Brings two directory listings into one order for comparison. It works on its own copy, so the
// rows of the tables keep the names they were written with.
files sorted(files f)
{
    // The binding must be a reference: a copy would leave the names in f as they were.
    for (auto& [n, b] : f)
        n = dos_case(n);
    // Pairs compare by name first and by content second. The names must be folded before this, or
    // two lists that differ in case alone could be sorted differently.
    std::sort(f.begin(), f.end());
    return f;
}

// The tables run as Add/Library, Delete/Library, Extract/Library and ByIndex/Library. The plain
// TEST(Library, ...) cases further down form a suite of their own named Library and do not use
// this class.
class Library : public testing::TestWithParam<library_case> {};

// Builds the directory of the row, runs the program once in it, then compares status, output and
// the complete directory. A temporary file left behind or a driver file too many therefore fails a
// row just as wrong bytes do.
TEST_P(Library, ChangesWhatItSaysAndNothingElse)
{
    const library_case& c = GetParam();
    fixture::temp_dir dir;
    for (const auto& [name, content] : c.before) {
        fixture::write_file(dir / name, content);
        // The extension is compared in any case, so "c.drv" is stamped too. An entry made by --add
        // takes its date and time from the file, and without the stamp the set file would hold the
        // moment of the test and differ from set_of(...).
        if (ascii::same_ignoring_case(name.substr(name.size() - 4), ".DRV"))
            fixture::set_dos_mtime(dir / name, DATE, TIME);
    }
    const fixture::result r = fixture::run(c.args, fixture::in(dir.path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (!fixture::on_dos) {
        EXPECT_EQ(r.err, c.err);
    }
    // The directory is read back after the run as the host lists it. The order does not matter,
    // since both sides are sorted before they are compared.
    files now;
    for (const std::string& name : fixture::list_dir(dir.path()))
        now.emplace_back(name, fixture::read_file(dir / name));
    EXPECT_EQ(sorted(now), sorted(c.after));
    // A driver file made by --extract bears its entry's date and time. (DOSBox 0.74 only feigns
    // function 5701h, which sets them.)
    if (fixture::on_dos) return;
    for (const auto& [name, content] : c.after) {
        // Leaves the files that this run made: a driver file with the same name and bytes in the
        // row's before list was there already. In the Add rows each .DRV file is such an input, so
        // there the loop checks nothing.
        if (!name.ends_with(".DRV") ||
            std::find(c.before.begin(), c.before.end(), std::pair{name, content}) != c.before.end())
            continue;
        EXPECT_EQ(fixture::dos_mtime(dir / dos_case(name)),
                  (std::pair<std::uint16_t, std::uint16_t>{DATE, TIME}))
            << name;
    }
}

// Their driver files are a 64-byte header and the body: 364 bytes for a body of 300, 1064 for 1000
// and 81 for 17. The expected lines below spell these sizes out, so another body size changes them
// too.
const driver a = A(), b = B(), c = C();
// The version word has the major number in its high byte and the minor one as two hexadecimal
// digits in its low byte: 0x0110 is shown as 1.10, 0x0120 as 1.20 and 0x0200 as 2.0.
const driver q = Q(0x0110), q120 = Q(0x0120), p = P(0x0200);
const driver b2 = named(b, "B", 77);
// The seeds differ so that the two bodies do. Their sizes are the same, 372 bytes, and only the
// content can show which of the two was written to the shared file name.
const driver mouse = named(a, "MOUSE", 41),
             mouse_lower = named(a, "mouse", 42);            // two entries, one file name
const driver empty_body = setbuild::make_driver("E", 0, 3);  // a header alone: drvsize 64
// Closes the error output of the failing --add rows, after the line that gives the reason. It
// stands for the promise that the set file kept its bytes, which the after list then proves.
const std::string nothing_added = "vordant: nothing was added to MAIN.SET\n";
// The same closing line for --delete, which removes nothing as soon as one of its arguments fits
// no entry.
const std::string nothing_removed = "vordant: nothing was removed from MAIN.SET\n";

// Keeps the first n bytes. n must not exceed the length, because resize would then add zero bytes
// at the end.
bytes cut(bytes b, std::size_t n)
{
    b.resize(n);
    return b;
}

// A set file whose third body lies outside it: its directory says so, its bytes end early.
const bytes outside = cut(set_of({a, b, c}), 4 + 3 * 80 + 300 + 1000 + 5);
// Entries count from 0, so entry 2 is c. The bodies start at 4 + 3 * 80 = 244, a takes 300 bytes
// and b 1000, which puts c at 1544; with its 17 bytes it ends before 1561. The file was cut at
// 1549, so 5 of those bytes are left.
const std::string outside_finding = "entry 2: body from 1544 to 1561 lies outside the file";

// An entry of the same name is replaced where it stands, and a new one goes to the end. A manager
// also drives out the other family: {q, a, p, b} with q120 added becomes {q120, a, b}, while {a,
// q, b} with p added becomes {a, b, p}, since p has no place of its own to take. One bad file
// stops the whole run, so B.DRV is not added beside a faulty X.DRV. "MAIN" without an extension
// means MAIN.SET.
INSTANTIATE_TEST_SUITE_P(
    Add, Library,
    testing::Values(
        library_case{"IntoASetFileThatIsNotThere",
                     {{"A.DRV", drv_of(a)}, {"B.DRV", drv_of(b)}},
                     {"--add", "MAIN", "A.DRV", "B.DRV"},
                     0,
                     "added A, 364 bytes\nadded B, 1064 bytes\n",
                     "",
                     {{"A.DRV", drv_of(a)}, {"B.DRV", drv_of(b)}, {S, set_of({a, b})}}},
        library_case{"ReplacesAnEntryInItsPlace",
                     {{S, set_of({a, b, c})}, {"B.DRV", drv_of(b2)}},
                     {"--add", S, "B.DRV"},
                     0,
                     "replaced B, 1072 bytes\n",
                     "",
                     {{S, set_of({a, b2, c})}, {"B.DRV", drv_of(b2)}}},
        library_case{"AppendsANewOneInAnyCaseOfItsName",
                     {{S, set_of({a})}, {"c.drv", drv_of(c)}},
                     {"--add", S, "c.drv"},
                     0,
                     "added C, 81 bytes\n",
                     "",
                     {{S, set_of({a, c})}, {"c.drv", drv_of(c)}}},
        library_case{"AManagerTakesThePlaceOfTheOtherFamily",
                     {{S, set_of({a, q, b})}, {"PELLDOR.DRV", drv_of(p)}},
                     {"--add", S, "PELLDOR.DRV"},
                     0,
                     "removed QUILDOR 1.10\nadded PELLDOR 2.0, 464 bytes\n",
                     "",
                     {{S, set_of({a, b, p})}, {"PELLDOR.DRV", drv_of(p)}}},
        library_case{"AManagerTakesThePlaceOfItsOwnAndOfEveryOther",
                     {{S, set_of({q, a, p, b})}, {"QUILDOR.DRV", drv_of(q120)}},
                     {"--add", S, "QUILDOR.DRV"},
                     0,
                     "removed PELLDOR 2.0\nreplaced QUILDOR 1.10 by QUILDOR 1.20, 964 bytes\n",
                     "",
                     {{S, set_of({q120, a, b})}, {"QUILDOR.DRV", drv_of(q120)}}},
        library_case{"OneBadFileChangesNothing",
                     {{S, set_of({a})}, {"B.DRV", drv_of(b)}, {"X.DRV", bytes(10, 1)}},
                     {"--add", S, "B.DRV", "X.DRV"},
                     1,
                     "",
                     "vordant: X.DRV is shorter than a driver's 64-byte header\n" + nothing_added,
                     {{S, set_of({a})}, {"B.DRV", drv_of(b)}, {"X.DRV", bytes(10, 1)}}},
        library_case{"ADriverWhoseSizeIsNotItsLength",
                     {{S, set_of({a})}, {"B.DRV", cut(drv_of(b), 500)}},
                     {"--add", S, "B.DRV"},
                     1,
                     "",
                     "vordant: B.DRV: its drvsize 1064 is not its length\n" + nothing_added,
                     {{S, set_of({a})}, {"B.DRV", cut(drv_of(b), 500)}}},
        library_case{"ANameOfMoreThanEightCharacters",
                     {{S, set_of({a})}, {"LONGERNAME.DRV", drv_of(b)}},
                     {"--add", S, "LONGERNAME.DRV"},
                     1,
                     "",
                     "vordant: LONGERNAME.DRV: its name makes no short name (1 to 8 letters, digits or "
                     "!#$%&'()-@^_`{}~)\n" +
                         nothing_added,
                     {{S, set_of({a})}, {"LONGERNAME.DRV", drv_of(b)}}},
        library_case{"AFileThatIsNotThere",
                     {{S, set_of({a})}},
                     {"--add", S, "NONE.DRV"},
                     1,
                     "",
                     "vordant: NONE.DRV: cannot be opened: " + fixture::no_such_file() + "\n" + nothing_added,
                     {{S, set_of({a})}}},
        library_case{"AnOlderManagerSaysSo",
                     {{S, set_of({a, q120})}, {"QUILDOR.DRV", drv_of(q)}},
                     {"--add", S, "QUILDOR.DRV"},
                     0,
                     "replaced QUILDOR 1.20 by QUILDOR 1.10, 964 bytes: older than the one it replaces\n",
                     "",
                     {{S, set_of({a, q})}, {"QUILDOR.DRV", drv_of(q)}}},
        // A driver file that the run would read from while it writes it is refused before
        // anything is made: the set file itself, and its temporary file.
        library_case{"NotTheSetFileItself",
                     {{S, set_of({a})}},
                     {"--add", S, S},
                     1,
                     "",
                     "vordant: MAIN.SET is the set file itself\n" + nothing_added,
                     {{S, set_of({a})}}},
        library_case{"NotTheTemporaryFile",
                     {{S, set_of({a})}, {"__temp__._$_", drv_of(b)}},
                     {"--add", S, "__temp__._$_"},
                     1,
                     "",
                     "vordant: __temp__._$_ is the set file's temporary file, which the run makes "
                     "anew\n" +
                         nothing_added,
                     {{S, set_of({a})}, {"__temp__._$_", drv_of(b)}}},
        library_case{"ASetFileWithABodyOutsideIt",
                     {{S, outside}, {"A.DRV", drv_of(a)}},
                     {"--add", S, "A.DRV"},
                     1,
                     "",
                     "vordant: MAIN.SET: " + outside_finding + "; it is not rewritten\n" + nothing_added,
                     {{S, outside}, {"A.DRV", drv_of(a)}}}),
    [](const testing::TestParamInfo<library_case>& info) { return info.param.name; });

// A name selects each entry that bears it, in any case: "a" removes both entries A of the first
// row. The names are checked before anything is removed, so A stays when X is not found. Removing
// the last entry leaves a set file with no entries, and the file itself is not deleted.
INSTANTIATE_TEST_SUITE_P(Delete, Library,
                         testing::Values(library_case{"EveryEntryOfEachNameInAnyCase",
                                                      {{S, set_of({a, b, named(a, "A"), c})}},
                                                      {"--delete", S, "a", "C"},
                                                      0,
                                                      "removed A\nremoved A\nremoved C\n",
                                                      "",
                                                      {{S, set_of({b})}}},
                                         library_case{"ANameThatIsNotThereChangesNothing",
                                                      {{S, set_of({a, b})}},
                                                      {"--delete", S, "A", "X"},
                                                      1,
                                                      "",
                                                      "vordant: no entry X in MAIN.SET\n" + nothing_removed,
                                                      {{S, set_of({a, b})}}},
                                         library_case{"TheLastEntryLeavesAnEmptySetFile",
                                                      {{S, set_of({q})}},
                                                      {"--delete", S, "QUILDOR"},
                                                      0,
                                                      "removed QUILDOR 1.10\n",
                                                      "",
                                                      {{S, set_of({})}}}),
                         [](const testing::TestParamInfo<library_case>& info) { return info.param.name; });

// Unlike --delete, --extract goes on past a name it cannot find, a file that exists or a body
// outside the set file: the other drivers are still written and the status is 1. A word that could
// be no short name, such as B.DRV, is different and stops the run before the first file. In safe
// names a space or an asterisk becomes an underscore, and the device name CON gets one in front.
// The set file's bytes stay as they were in each row.
INSTANTIATE_TEST_SUITE_P(
    Extract, Library,
    testing::Values(
        library_case{
            "EveryDriver",
            {{S, set_of({a, q, b})}},
            {"--extract", S},
            0,
            "A.DRV: A, 364 bytes\nQUILDOR.DRV: QUILDOR, 964 bytes\nB.DRV: B, 1064 bytes\n",
            "",
            {{S, set_of({a, q, b})}, {"A.DRV", drv_of(a)}, {"QUILDOR.DRV", drv_of(q)}, {"B.DRV", drv_of(b)}}},
        library_case{"TheNamedOnes",
                     {{S, set_of({a, q, b})}},
                     {"--extract", S, "b", "NONE"},
                     1,
                     "B.DRV: B, 1064 bytes\n",
                     "vordant: no entry NONE in MAIN.SET\n",
                     {{S, set_of({a, q, b})}, {"B.DRV", drv_of(b)}}},
        library_case{"SafeNamesForNamesThatAreNoFileNames",
                     {{S, set_of({named(a, "MY DRV"), named(b, "CON"), named(c, "A*B")})}},
                     {"--extract", S},
                     0,
                     "MY_DRV.DRV: \"MY DRV\", 364 bytes (a safe name for it)\n"
                     "_CON.DRV: CON, 1064 bytes (a safe name for it)\n"
                     "A_B.DRV: A*B, 81 bytes (a safe name for it)\n",
                     "",
                     {{S, set_of({named(a, "MY DRV"), named(b, "CON"), named(c, "A*B")})},
                      {"MY_DRV.DRV", drv_of(named(a, "MY DRV"))},
                      {"_CON.DRV", drv_of(named(b, "CON"))},
                      {"A_B.DRV", drv_of(named(c, "A*B"))}}},
        library_case{"ADriverWithoutABodyFirst",
                     {{S, set_of({empty_body, a})}},
                     {"--extract", S},
                     0,
                     "E.DRV: E, 64 bytes\nA.DRV: A, 364 bytes\n",
                     "",
                     {{S, set_of({empty_body, a})}, {"E.DRV", drv_of(empty_body)}, {"A.DRV", drv_of(a)}}},
        library_case{
            "ANameThatCanBeNoShortNameSelectsNothing",
            {{S, set_of({a, b})}},
            {"--extract", S, "B", "B.DRV"},
            1,
            "",
            "vordant: no entry B.DRV in MAIN.SET: a short name has 1 to 8 characters, without a dot or "
            "a path\n",
            {{S, set_of({a, b})}}},
        library_case{"ASetFileThatIsNotThere",
                     {},
                     {"--extract", "NONE"},
                     1,
                     "",
                     "vordant: NONE.SET: cannot be opened: " + fixture::no_such_file() + "\n",
                     {}},
        library_case{"AFileThatIsNoSetFile",
                     {{S, bytes{1, 2, 3, 4, 5}}},
                     {"--extract", S},
                     1,
                     "",
                     "vordant: MAIN.SET: is not a set file\n",
                     {{S, bytes{1, 2, 3, 4, 5}}}},
        library_case{"NeverOverwritesAFile",
                     {{S, set_of({a, b})}, {"a.drv", bytes{'k', 'e', 'e', 'p'}}},
                     {"--extract", S},
                     1,
                     "B.DRV: B, 1064 bytes\n",
                     "vordant: A.DRV exists already: A not extracted\n",
                     {{S, set_of({a, b})}, {"a.drv", bytes{'k', 'e', 'e', 'p'}}, {"B.DRV", drv_of(b)}}},
        library_case{"NeverOverAFileThatTheRunWroteInAnotherCase",
                     {{S, set_of({mouse, mouse_lower})}},
                     {"--extract", S},
                     1,
                     "MOUSE.DRV: MOUSE, 372 bytes\n",
                     "vordant: mouse.DRV exists already: mouse not extracted\n",
                     {{S, set_of({mouse, mouse_lower})}, {"MOUSE.DRV", drv_of(mouse)}}},
        library_case{"NeverADriverWhoseBodyIsOutside",
                     {{S, outside}},
                     {"--extract", S},
                     1,
                     "A.DRV: A, 364 bytes\nB.DRV: B, 1064 bytes\n",
                     "vordant: " + outside_finding + ": C not extracted\n",
                     {{S, outside}, {"A.DRV", drv_of(a)}, {"B.DRV", drv_of(b)}}}),
    [](const testing::TestParamInfo<library_case>& info) { return info.param.name; });

// Entries chosen by their index in --list: any entry, whatever its name, and only that one.
const driver dotted = named(a, "A.B"), pathed = named(b, "..\\..\\A"), controlled = named(c, "C\x01");

// The order of the indexes does not count: "2", "0", "1" gives the files in directory order, and
// "3", "0", "3" removes entry 3 once. "0001" is 1. 99999999999 does not fit in 32 bits and must be
// reported as typed, not wrapped to some other index. An index past the end spoils a whole
// --delete but only itself in --extract, whereas a word that is no number stops both. Dots and
// backslashes become underscores, so ..\..\A is written as ______A.DRV inside the directory.
INSTANTIATE_TEST_SUITE_P(
    ByIndex, Library,
    testing::Values(
        library_case{"ExtractNamesThatNoNameCanSelect",
                     {{S, set_of({dotted, pathed, controlled})}},
                     {"--extract", "--entries", S, "2", "0", "1"},
                     0,
                     "A_B.DRV: A.B, 364 bytes (a safe name for it)\n"
                     "______A.DRV: ..\\..\\A, 1064 bytes (a safe name for it)\n"
                     "C_.DRV: \"C.\", 81 bytes (a safe name for it)\n",
                     "",
                     {{S, set_of({dotted, pathed, controlled})},
                      {"A_B.DRV", drv_of(dotted)},
                      {"______A.DRV", drv_of(pathed)},
                      {"C_.DRV", drv_of(controlled)}}},
        library_case{"ExtractAnIndexThatIsNotThereIsNamed",
                     {{S, set_of({a, b, c})}},
                     {"--extract", "--entries", S, "0001", "3", "99999999999"},
                     1,
                     "B.DRV: B, 1064 bytes\n",
                     "vordant: no entry 3 in MAIN.SET\nvordant: no entry 99999999999 in MAIN.SET\n",
                     {{S, set_of({a, b, c})}, {"B.DRV", drv_of(b)}}},
        library_case{
            "ExtractAWordThatIsNoIndexSelectsNothing",
            {{S, set_of({a, b})}},
            {"--extract", "--entries", S, "0", "B", "-1"},
            1,
            "",
            "vordant: no entry B in MAIN.SET: an index is a number, 0 for the first entry, as --list "
            "numbers them\n"
            "vordant: no entry -1 in MAIN.SET: an index is a number, 0 for the first entry, as --list "
            "numbers them\n",
            {{S, set_of({a, b})}}},
        library_case{"DeleteOneOfTwoEntriesWhoseNamesDifferInCase",
                     {{S, set_of({mouse, a, mouse_lower})}},
                     {"--delete", "--entries", S, "2"},
                     0,
                     "removed mouse\n",
                     "",
                     {{S, set_of({mouse, a})}}},
        library_case{"DeleteSeveralOnceEachInDirectoryOrder",
                     {{S, set_of({dotted, b, c, q})}},
                     {"--delete", "--entries", S, "3", "0", "3"},
                     0,
                     "removed A.B\nremoved QUILDOR 1.10\n",
                     "",
                     {{S, set_of({b, c})}}},
        library_case{"DeleteAnIndexThatIsNotThereRemovesNothing",
                     {{S, set_of({a, b, c})}},
                     {"--delete", "--entries", S, "1", "4"},
                     1,
                     "",
                     "vordant: no entry 4 in MAIN.SET\n" + nothing_removed,
                     {{S, set_of({a, b, c})}}},
        library_case{
            "DeleteAWordThatIsNoIndexRemovesNothing",
            {{S, set_of({a, b})}},
            {"--delete", "--entries", S, "1", "A"},
            1,
            "",
            "vordant: no entry A in MAIN.SET: an index is a number, 0 for the first entry, as --list "
            "numbers them\n" +
                nothing_removed,
            {{S, set_of({a, b})}}}),
    [](const testing::TestParamInfo<library_case>& info) { return info.param.name; });

// Byte equality holds because set_of packs the bodies in directory order and the files carry their
// entries' dates back in. The drivers have plain, distinct names, since a safe name would come
// back as another short name, and there is a single manager, since a second family would drive out
// the first.
TEST(Library, ExtractThenAddGivesTheSameSetFile)
{
    // Every driver of a packed set file out, then into a new one in directory order.
    const std::vector<driver> drivers{a, q, b, named(c, "X1"), named(a, "LAST", 9)};
    fixture::temp_dir dir;
    fixture::write_file(dir / S, set_of(drivers));
    // An ASSERT, because without the extracted files the second run could say nothing about the
    // round trip.
    ASSERT_EQ(fixture::run({"--extract", S}, fixture::in(dir.path())).status, 0);
    std::vector<std::string> args{"--add", "NEW.SET"};
    for (const driver& d : drivers) {
        // The short name is a field of 8 characters padded with spaces and need not end in a null,
        // so the length is given. A name that fills the field has no space: find then returns npos
        // and substr keeps all 8.
        const std::string n(d.entry.shortname.data(), 8);
        args.push_back(n.substr(0, n.find(' ')) + ".DRV");
        // DOSBox 0.74 answers function 5701h and sets no date: the files get their entries'
        // dates here, so that the rest of the round trip is tested there too.
        if (fixture::on_dos) fixture::set_dos_mtime(dir / dos_case(args.back()), DATE, TIME);
    }
    // NEW.SET is not there yet, so --add makes it and its entries follow the order of the
    // arguments.
    ASSERT_EQ(fixture::run(args, fixture::in(dir.path())).status, 0);
    EXPECT_EQ(fixture::read_file(dir / dos_case("NEW.SET")), fixture::read_file(dir / S));
}

// An entry's date and time go to its file where they name a moment; where they name none (a date
// word of 0 is common), the file gets the earliest moment of the form, 1980-01-01 00:00:00, and
// is written all the same.
TEST(Library, ExtractGivesEveryDriverATime)
{
    // The words are packed as DOS packs them: 7 bits of years since 1980, 4 of month and 5 of day,
    // then 5 bits of hour, 6 of minute and 5 of seconds halved. 0x285D splits into 20, 2 and 29,
    // and 0xBF7D into 23, 59 and 29, which is 58 seconds.
    struct stamp {
        std::uint16_t date, time;
        bool valid;
    };
    const stamp stamps[] = {
        {0x1A21, 0x6000, true},   // 1993-01-01 12:00:00
        {0x285D, 0xBF7D, true},   // 2000-02-29 23:59:58
        {0x0000, 0x0000, false},  // a date word of 0
        {0x1BA1, 0x6000, false},  // month 13
        {0x1A20, 0x6000, false},  // day 0
        {0x1A5F, 0x6000, false},  // 31 February
        {0x1A21, 0xFFFF, false},  // hour 31
        {0x2A5D, 0x6000, false},  // 2001-02-29
    };
    std::vector<driver> drivers;
    for (const stamp& t : stamps) {
        // The number is the driver's index in the vector, taken before it is added, so D0 to D7
        // match the rows of stamps. No seed is given, so the eight bodies are the same.
        driver d = named(a, "D" + std::to_string(drivers.size()));
        d.entry.date = t.date;
        d.entry.time = t.time;
        drivers.push_back(d);
    }
    fixture::temp_dir dir;
    fixture::write_file(dir / S, set_of(drivers));
    const fixture::result r = fixture::run({"--extract", S}, fixture::in(dir.path()));
    // A stamp that names no moment is no error: the status stays 0 with six such entries in the
    // set file.
    EXPECT_EQ(r.status, 0) << r.err;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string file = dir / dos_case("D" + std::to_string(i) + ".DRV");
        // Compared for the bad stamps as well, so a driver cannot be cut short or skipped over its
        // date.
        EXPECT_EQ(fixture::read_file(file), drv_of(drivers[i])) << i;
        if (fixture::on_dos) continue;  // DOSBox 0.74 sets no file time
        // 0x0021 is year 0, month 1 and day 1 in the packed form, the earliest date it can hold.
        const auto want = stamps[i].valid ? std::pair{stamps[i].date, stamps[i].time}
                                          : std::pair<std::uint16_t, std::uint16_t>{0x0021, 0x0000};
        EXPECT_EQ(fixture::dos_mtime(file), want) << i;
    }
}

// A failure names the path, what failed and the system's reason; nothing changes.
TEST(Library, AReadOnlySetFileIsNamedWithItsReason)
{
    if (!fixture::can_make_read_only) GTEST_SKIP() << "DOSBox keeps no read-only attribute";
    fixture::temp_dir dir;
    fixture::write_file(dir / S, set_of({a}));
    fixture::write_file(dir / "B.DRV", drv_of(b));
    // Set after both files are written. On POSIX a file's own mode does not prevent its
    // replacement by a rename, which depends on the directory, and the super-user may write to it
    // regardless. The refusal expected below therefore cannot be left to the system.
    fixture::set_mode(dir / S, 0444);
    // Both commands run against the same directory. That works because neither may change it: if
    // --add went through, the --delete after it would start from another set file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--add", S, "B.DRV"}, std::vector<std::string>{"--delete", S, "A"}}) {
        const fixture::result r = fixture::run(args, fixture::in(dir.path()));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "vordant: MAIN.SET: cannot be replaced: it is read-only\n" +
                             (args[0] == "--add" ? nothing_added : nothing_removed));
        // Compared without sorting, so this counts on list_dir giving B.DRV before MAIN.SET. Two
        // names and no more also means that no temporary file is left.
        EXPECT_EQ(fixture::list_dir(dir.path()), (std::vector<std::string>{"B.DRV", S}));
    }
    fixture::set_mode(dir / S, 0644);
    // Read after both runs, so one comparison covers the two refusals.
    EXPECT_EQ(fixture::read_file(dir / S), set_of({a}));
}

// The limit is tested from both sides: a 819th entry is refused with the file unchanged, and a
// replacement in a full set file is accepted.
TEST(Library, AddRefusesASetFilePast818Entries)
{
    fixture::temp_dir dir;
    // The 818 entries share the name X and have no bodies, which keeps the file at 4 + 818 * 80 =
    // 65444 bytes. A is not among the names, so adding it would need a new entry.
    const bytes full = set_of(std::vector<driver>(818, setbuild::make_driver("X", 0, 1)));
    fixture::write_file(dir / S, full);
    fixture::write_file(dir / "A.DRV", drv_of(a));
    const fixture::result r = fixture::run({"--add", S, "A.DRV"}, fixture::in(dir.path()));
    EXPECT_EQ(r.status, 1);
    if (!fixture::on_dos) {
        EXPECT_EQ(r.err, "vordant: MAIN.SET would hold more than 818 entries; nothing was added\n");
    }
    EXPECT_EQ(fixture::read_file(dir / S), full);
    // Replacing one of its entries keeps it at 818.
    fixture::write_file(dir / "X.DRV", drv_of(named(a, "X")));
    // X.DRV now has a body of 300 bytes, so the limit is on the number of entries and not on the
    // size of the file. The status alone is checked here.
    EXPECT_EQ(fixture::run({"--add", S, "X.DRV"}, fixture::in(dir.path())).status, 0);
}

}  // namespace
