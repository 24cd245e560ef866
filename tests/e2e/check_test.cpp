// The check through the built program: statuses, its report, bad set files, TBN.DYN missing.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;
using fixture::in;

// The tests run the built program on set files in a fresh temporary directory and compare its exit
// status, its printed text and the files left behind. A row of status_case gives the drivers of a
// good set with the status and report that a check must produce, and a row of bad_case gives
// broken content with the error that every operation must print. Runs without /V show that the
// status alone carries the answer, while runs with /V show the messages and their order.
struct status_case {
    std::string name;
    std::vector<driver> drivers;
    int status;
    std::string report;  // what the search prints with /V after message 24
};

class CheckStatus : public testing::TestWithParam<status_case> {};

TEST_P(CheckStatus, TellsTheManagerThroughTheStatus)
{
    // The file is compared byte for byte and the directory listed at the end, because a check may
    // neither rewrite the set nor leave a second file beside it.
    const status_case& c = GetParam();
    fixture::temp_dir dir;
    const bytes file = set_of(c.drivers);
    fixture::write_file(dir / "MAIN.SET", file);
    fixture::result r = fixture::run({"MAIN.SET", "/C"}, in(dir.path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    // The name comes without its extension and /C comes last. Message 24 must still say MAIN.SET,
    // so the extension has been added before the file is opened.
    r = fixture::run({"MAIN", "/V", "/C"}, in(dir.path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, banner() + m(24, {"MAIN.SET"}) + c.report);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), file);
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"MAIN.SET"});
}

const std::string no_manager = m(25, {"MAIN.SET"});

// The expected statuses fit the version's hex digits without the last one, read as a decimal
// number up to the first letter: 0x0120 gives 12, 0x1050 gives 105, and 0x01A0 leaves "1a", which
// gives 1. An exit status keeps eight bits, so 0x2600 gives 260 and arrives as 4. With two
// managers in one set, the earlier one decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckStatus,
    testing::Values(
        status_case{"Quildor120", {A(), Q(0x0120), B()}, 12, m(32, {"QUILDOR ", "1.20"}) + m(33)},
        status_case{"Pelldor20", {P(0x0200)}, 20, m(32, {"PELLDOR ", "2.0"}) + m(34)},
        status_case{"NoManager", {A(), B()}, 1, no_manager}, status_case{"Empty", {}, 1, no_manager},
        status_case{
            "FirstManagerCounts", {A(), Q(0x0120), P(0x0200)}, 12, m(32, {"QUILDOR ", "1.20"}) + m(33)},
        status_case{"LowerCaseName", {Q(0x0110, "quildor")}, 11, m(32, {"quildor ", "1.10"}) + m(33)},
        status_case{"HexMinorStopsTheDigits", {Q(0x01A0)}, 1, m(32, {"QUILDOR ", "1.a0"}) + m(33)},
        status_case{"HighWordGivesZero", {Q(0x8120)}, 0, m(32, {"QUILDOR ", "81.20"}) + m(33)},
        status_case{"StatusAbove255IsCut", {Q(0x1050)}, 105, m(32, {"QUILDOR ", "10.50"}) + m(33)},
        status_case{"LowEightBits", {Q(0x2600)}, 260 & 0xFF, m(32, {"QUILDOR ", "26.0"}) + m(33)}),
    [](const testing::TestParamInfo<status_case>& info) { return info.param.name; });

// A missing file ends with the same status 1 and the same message 25 as a set without a manager;
// only error 2, shown with /V, tells them apart.
TEST(Check, MissingSetFileGivesStatus1)
{
    fixture::temp_dir dir;
    fixture::result r = fixture::run({"NONE.SET", "/C"}, in(dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = fixture::run({"NONE.SET", "/C", "/V"}, in(dir.path()));
    EXPECT_EQ(r.out, banner() + m(24, {"NONE.SET"}) + e(2, {"NONE.SET"}) + m(25, {"NONE.SET"}));
}

TEST(Check, SetFileIsFoundInAnyCase)
{
    // Status 12 can only come from the stored version 1.20, since a file that was not found would
    // give 1. The first path is a DOS path relative to the run's directory, the second an absolute
    // host path without an extension.
    fixture::temp_dir dir;
    fixture::make_dir(dir / "Tab");
    fixture::write_file(dir / "Tab/main.set", set_of({Q(0x0120)}));
    EXPECT_EQ(fixture::run({"TAB\\MAIN.SET", "/C"}, in(dir.path())).status, 12);
    EXPECT_EQ(fixture::run({dir / "TAB/MAIN", "/C"}).status, 12);
}

TEST(Check, UnrecognisedSwitchRunsTheCheck)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", set_of({P(0x0200)}));
    // TBN.DYN is present here, so its absence cannot be what turns these runs into checks; the
    // unknown switch alone does it.
    fixture::write_file(dir / "TBN.DYN", std::string(100, 'x'));
    EXPECT_EQ(fixture::run({"MAIN.SET", "/2.1"}, in(dir.path())).status, 20);
    EXPECT_EQ(fixture::run({"MAIN.SET", "/X", "/V"}, in(dir.path())).out,
              banner() + m(24, {"MAIN.SET"}) + m(32, {"PELLDOR ", "2.0"}) + m(34));
}

TEST(Check, MissingTbnDynTurnsTheRunIntoACheck)
{
    fixture::temp_dir dir;
    const bytes file = set_of({A(), Q(0x0120)});
    fixture::write_file(dir / "MAIN.SET", file);
    fixture::result r = fixture::run({"MAIN.SET"}, in(dir.path()));
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.out, "");
    r = fixture::run({"MAIN.SET", "/V"}, in(dir.path()));
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.out, banner() + e(0, {"", ""}) + m(24, {"MAIN.SET"}) + m(32, {"QUILDOR ", "1.20"}) + m(33));
    // A further argument is repeated in error 0 exactly as typed, with its closing backslash, and
    // does not alter the check that follows.
    r = fixture::run({"MAIN.SET", "/V", "SUB\\DIR\\"}, in(dir.path()));
    EXPECT_EQ(r.out, banner() + e(0, {"", "SUB\\DIR\\"}) + m(24, {"MAIN.SET"}) + m(32, {"QUILDOR ", "1.20"}) +
                         m(33));
    fixture::write_file(dir / "EMPTY.SET", set_of({A()}));
    r = fixture::run({"EMPTY", "/V"}, in(dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + e(0, {"", ""}) + m(24, {"EMPTY.SET"}) + m(25, {"EMPTY.SET"}));
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), file);
    EXPECT_EQ(fixture::list_dir(dir.path()), (std::vector<std::string>{"EMPTY.SET", "MAIN.SET"}));
}

TEST(Check, SwitchesThatChooseTheRunNeverLookAtTbnDyn)
{
    // TBN.DYN is missing: a run that looked for it would print error 0 first.
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", set_of({A()}));
    for (const char* sw : {"/C", "/D", "/X"}) {
        const fixture::result r = fixture::run({"MAIN.SET", "/V", sw}, in(dir.path()));
        EXPECT_EQ(r.out.find("TBN.DYN"), std::string::npos) << sw << r.out;
    }
    // The switch must win over the file: message 26 names 2.0 although the size of TBN.DYN points
    // to 2.2. Only the start of the output after the banner is compared, so the outcome of the
    // update does not matter here.
    fixture::write_file(dir / "TBN.DYN", std::string(12000, 'x'));  // would choose Release 2.2
    const fixture::result r = fixture::run({"MAIN.SET", "/V", "/2.0"}, in(dir.path()));
    EXPECT_EQ(r.out.substr(banner().size(), m(26, {"2.0", "QUILDOR.DRV"}).size()),
              m(26, {"2.0", "QUILDOR.DRV"}));
}

// Bad set files, read by each of the three operations.
struct bad_case {
    std::string name;
    bytes content;  // empty with is_dir: a directory
    bool is_dir;
    // The row number passed to e(); row 4 is the one whose text takes no file name.
    int error_row;
};

// Set files store their words low byte first, so 0x0100 becomes the bytes 00 01 on a host of
// either byte order.
bytes words(std::initializer_list<std::uint16_t> w)
{
    bytes b;
    for (std::uint16_t v : w) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return b;
}

// The argument is a copy, so shortening it leaves the shared set good intact for other rows.
bytes cut(bytes b, std::size_t n)
{
    b.resize(n);
    return b;
}

class BadSetFile : public testing::TestWithParam<bad_case> {};

TEST_P(BadSetFile, IsRefusedWithItsErrorAndNothingWritten)
{
    const bad_case& c = GetParam();
    struct mode_case {
        std::vector<std::string> switches;
        std::string before;  // printed before the search
    };
    // The expected text before the search differs by operation: a check names the file, an update
    // names its release and driver, and a removal prints nothing yet.
    const mode_case modes[] = {{{"/C"}, m(24, {"MAIN.SET"})},
                               {{"/D"}, ""},
                               {{"/2.0"}, m(26, {"2.0", "QUILDOR.DRV"})},
                               {{"/2.2"}, m(26, {"2.2", "PELLDOR.DRV"})}};
    const std::string err = c.error_row == 4 ? e(4) : e(c.error_row, {"MAIN.SET"});
    for (const mode_case& mode : modes) {
        // Each operation gets its own directory, so a file written by one could not hide a failure
        // in the next.
        fixture::temp_dir dir;
        if (c.is_dir)
            fixture::make_dir(dir / "MAIN.SET");
        else
            fixture::write_file(dir / "MAIN.SET", c.content);
        std::vector<std::string> args{"MAIN.SET"};
        args.insert(args.end(), mode.switches.begin(), mode.switches.end());
        fixture::result r = fixture::run(args, in(dir.path()));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        args.push_back("/V");
        r = fixture::run(args, in(dir.path()));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, banner() + mode.before + err + m(25, {"MAIN.SET"})) << mode.switches[0];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"MAIN.SET"});
        if (!c.is_dir) {
            EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), c.content);
        }
    }
}

const bytes good = set_of({A(), Q(0x0110), B()});

// The rows fix the order of the tests on a file: version word, then count, then length of the
// directory. A count of 0xFFFF is -1 as a signed word and gives error 4 although no entry follows,
// whereas a count of 3 without entries passes that test and gives error 5. The cut at 4 + 80 + 40
// = 124 bytes keeps the header, the first entry and half of the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSetFile,
    testing::Values(bad_case{"Directory", {}, true, 2}, bad_case{"EmptyFile", {}, false, 3},
                    bad_case{"OneByte", {0x00}, false, 3},
                    bad_case{"WrongVersionWord", words({0x0001, 0}), false, 3},
                    bad_case{"VersionOnly", words({0x0100}), false, 5},
                    bad_case{"ThreeBytes", cut(words({0x0100, 0}), 3), false, 5},
                    bad_case{"CountMinusOne", words({0x0100, 0xFFFF}), false, 4},
                    bad_case{"CountMinus2", words({0x0100, 0xFFFE}), false, 4},
                    bad_case{"CountMostNegative", words({0x0100, 0x8000}), false, 4},
                    bad_case{"Count819", words({0x0100, 819}), false, 4},
                    bad_case{"DirectoryShorterThanCount", cut(good, 4 + 80 + 40), false, 5},
                    bad_case{"CountBeyondDirectory", words({0x0100, 3}), false, 5}),
    [](const testing::TestParamInfo<bad_case>& info) { return info.param.name; });

}  // namespace
