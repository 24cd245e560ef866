// Every run with /V: what it prints, in order, its status, and the set file it leaves.
#include <gtest/gtest.h>

#include <optional>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;
using fixture::in;

// Runs the program with /V over small driver lists and compares its whole output, its status and
// the resulting set file. The helpers here put together the message rows that recur: the question
// about a manager, and the closing report of an update that installed or kept one. Table cases
// join these in the order the run must print them, and the test adds the banner in front. Two
// tests after the table cover runs without /V and a set file that does not exist.
std::string asked(const char* name, const char* ver, int family_row)
{
    return m(32, {name, ver}) + m(family_row) + m(35, {S}) + m(36);
}
// The report after a manager was written. It differs from kept() in one row, 29 instead of 28.
std::string installed(const char* rel, const char* name, const char* ver)
{
    return m(27, {S}) + m(29) + m(30, {name, ver}) + m(31, {rel});
}
// The report when the manager already there is as new as the carried one or newer. The version
// named is the one found in the file, so 1.30 is reported as 1.30 and not as the carried 1.20.
std::string kept(const char* rel, const char* name, const char* ver)
{
    return m(27, {S}) + m(28) + m(30, {name, ver}) + m(31, {rel});
}

struct run_case {
    std::string name;
    // Drivers in directory order. The order matters: questions follow it, and the last manager of
    // a family is the one compared.
    std::vector<driver> before;
    std::vector<std::string> args;  // after the set file path; /V is added
    std::string input;
    std::string out;  // after the banner
    int status;
    // An empty optional asks for the very bytes from before the run; an empty vector would instead
    // ask for a set without drivers.
    std::optional<std::vector<driver>> after;  // nothing: unchanged
    // The length alone picks the release when no switch names one: 10500 gives 2.0, 11000 gives
    // 2.01, 11500 and 20000 give 2.2.
    std::size_t dyn_length = 0;                // a TBN.DYN of this length when not 0
};

class Runs : public testing::TestWithParam<run_case> {};

TEST_P(Runs, PrintEachOutcomeAndEndWithItsStatus)
{
    const run_case& c = GetParam();
    fixture::temp_dir dir;
    const bytes before = set_of(c.before);
    fixture::write_file(dir / S, before);
    // The content is filler, as the cases vary nothing but the length.
    if (c.dyn_length) fixture::write_file(dir / "TBN.DYN", std::string(c.dyn_length, 'x'));
    std::vector<std::string> args{S};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // /V comes last, after the switches of the case, and does not count when the last switch
    // decides what the run does.
    args.push_back("/V");
    const fixture::result r = fixture::run(args, in(dir.path(), c.input));
    EXPECT_EQ(r.out, banner() + c.out);
    EXPECT_EQ(r.status, c.status);
    // Failures are reported on standard output as well, so this holds for the cases with status 1
    // too.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fixture::read_file(dir / S), c.after ? set_of(*c.after) : before);
    std::vector<std::string> files{S};
    if (c.dyn_length) files.push_back("TBN.DYN");
    EXPECT_EQ(fixture::list_dir(dir.path()), files);
}

// Versions hold the major number in the high byte and the minor in the low one, so 0x011F is below
// 0x0120 and gets replaced. A manager of the other family is first removed, with a question for
// each manager; the update then starts over, which is why its opening row appears twice. ESC or
// the end of input there gives status 1 and an unchanged file. A check returns the version times
// ten, 12 for 1.20 and 20 for 2.0. Without a release switch and without TBN.DYN, the run reports
// that and falls back to a check.
INSTANTIATE_TEST_SUITE_P(
    Cases, Runs,
    testing::Values(
        run_case{"RemovalDone",
                 {A(), Q(0x0120), B()},
                 {"/D"},
                 "\r",
                 asked("QUILDOR ", "1.20", 33) + m(22, {"QUILDOR", "1.20"}) + m(23, {S}),
                 255,
                 std::vector<driver>{A(), B()}},
        run_case{"RemovalNamesTheLastManager",
                 {P(0x0200), A(), Q(0x0110, "quildor")},
                 {"/Del"},
                 "\r\r",
                 asked("PELLDOR ", "2.0", 34) + asked("quildor ", "1.10", 33) + m(22, {"quildor", "1.10"}) +
                     m(23, {S}),
                 255,
                 std::vector<driver>{A()}},
        run_case{
            "RemovalEsc", {A(), Q(0x0120)}, {"/D"}, "\x1b", asked("QUILDOR ", "1.20", 33), 1, std::nullopt},
        run_case{"RemovalWithoutManager", {A(), B()}, {"/D"}, "", m(25, {S}), 1, std::nullopt},
        run_case{"UpdateInstalls",
                 {A()},
                 {"/2.0"},
                 "",
                 upd20 + installed("2.0", "QUILDOR", "1.20"),
                 0,
                 std::vector<driver>{A(), carried_Q()}},
        run_case{"UpdateOverOlder",
                 {A(), Q(0x0110), B()},
                 {"/2.01"},
                 "",
                 upd201 + installed("2.01", "QUILDOR", "1.20"),
                 0,
                 std::vector<driver>{A(), B(), carried_Q()}},
        run_case{"UpdateEqualVersion",
                 {A(), Q(0x0120)},
                 {"/2.0"},
                 "",
                 upd20 + m(37, {"QUILDOR "}) + kept("2.0", "QUILDOR", "1.20"),
                 0,
                 std::nullopt},
        run_case{"UpdateLaterVersion",
                 {A(), Q(0x0130)},
                 {"/2.01"},
                 "",
                 upd201 + m(37, {"QUILDOR "}) + kept("2.01", "QUILDOR", "1.30"),
                 0,
                 std::nullopt},
        run_case{"UpdateComparesTheLastOfTwo",
                 {Q(0x0110), A(), Q(0x0130)},
                 {"/2.0"},
                 "",
                 upd20 + m(37, {"QUILDOR "}) + kept("2.0", "QUILDOR", "1.30"),
                 0,
                 std::nullopt},
        run_case{"UpdateHexMinorIsCompared",
                 {Q(0x011F)},
                 {"/2.0"},
                 "",
                 upd20 + installed("2.0", "QUILDOR", "1.20"),
                 0,
                 std::vector<driver>{carried_Q()}},
        run_case{"UpdatePelldorEqual",
                 {P(0x0200)},
                 {"/2.2"},
                 "",
                 upd22 + m(37, {"PELLDOR "}) + kept("2.2", "PELLDOR", "2.0"),
                 0,
                 std::nullopt},
        run_case{"OtherFamilyReplacedFor22",
                 {A(), Q(0x0120), B()},
                 {"/2.2"},
                 "\r",
                 upd22 + e(6) + e(7, {S}) + asked("QUILDOR ", "1.20", 33) + upd22 +
                     installed("2.2", "PELLDOR", "2.0"),
                 0,
                 std::vector<driver>{A(), B(), carried_P()}},
        run_case{"OtherFamilyReplacedFor20",
                 {P(0x0200), A()},
                 {"/2.0"},
                 "\r",
                 upd20 + e(8) + e(9, {S}) + asked("PELLDOR ", "2.0", 34) + upd20 +
                     installed("2.0", "QUILDOR", "1.20"),
                 0,
                 std::vector<driver>{A(), carried_Q()}},
        run_case{"OtherFamilyBothManagersGo",
                 {Q(0x0110), A(), P(0x0200)},
                 {"/2.0"},
                 "\r\r",
                 upd20 + e(8) + e(9, {S}) + asked("QUILDOR ", "1.10", 33) + asked("PELLDOR ", "2.0", 34) +
                     upd20 + installed("2.0", "QUILDOR", "1.20"),
                 0,
                 std::vector<driver>{A(), carried_Q()}},
        run_case{"OtherFamilyEsc",
                 {P(0x0200)},
                 {"/2.01"},
                 "\x1b",
                 upd201 + e(8) + e(9, {S}) + asked("PELLDOR ", "2.0", 34),
                 1,
                 std::nullopt},
        run_case{"OtherFamilyEndOfInput",
                 {P(0x0200)},
                 {"/2.01"},
                 "",
                 upd201 + e(8) + e(9, {S}) + asked("PELLDOR ", "2.0", 34),
                 1,
                 std::nullopt},
        run_case{"ProbeChooses20",
                 {A()},
                 {},
                 "",
                 upd20 + installed("2.0", "QUILDOR", "1.20"),
                 0,
                 std::vector<driver>{A(), carried_Q()},
                 10500},
        run_case{"ProbeChooses201",
                 {A()},
                 {},
                 "",
                 upd201 + installed("2.01", "QUILDOR", "1.20"),
                 0,
                 std::vector<driver>{A(), carried_Q()},
                 11000},
        run_case{"ProbeChooses22",
                 {A()},
                 {},
                 "",
                 upd22 + installed("2.2", "PELLDOR", "2.0"),
                 0,
                 std::vector<driver>{A(), carried_P()},
                 11500},
        run_case{"ProbeThenOtherFamily",
                 {Q(0x0120)},
                 {},
                 "\r",
                 upd22 + e(6) + e(7, {S}) + asked("QUILDOR ", "1.20", 33) + upd22 +
                     installed("2.2", "PELLDOR", "2.0"),
                 0,
                 std::vector<driver>{carried_P()},
                 20000},
        run_case{"ProbeMissingChecks",
                 {P(0x0200)},
                 {},
                 "",
                 e(0, {"", ""}) + m(24, {S}) + m(32, {"PELLDOR ", "2.0"}) + m(34),
                 20,
                 std::nullopt},
        run_case{"CheckWins",
                 {Q(0x0120)},
                 {"/2.2", "/C"},
                 "",
                 m(24, {S}) + m(32, {"QUILDOR ", "1.20"}) + m(33),
                 12,
                 std::nullopt},
        run_case{"LastSwitchDecides",
                 {Q(0x0110)},
                 {"/C", "/2.0"},
                 "",
                 upd20 + installed("2.0", "QUILDOR", "1.20"),
                 0,
                 std::vector<driver>{carried_Q()}}),
    [](const testing::TestParamInfo<run_case>& info) { return info.param.name; });

// No input is supplied, so this also shows that removals, and updates over the other family, do
// not wait for a key without /V. Silence covers failure too: /D on a set with no manager gives 1
// and prints nothing.
TEST(Runs, WithoutVerboseNothingIsPrinted)
{
    struct quiet {
        std::vector<driver> before;
        std::string sw;
        int status;
    };
    // In order: a removal, a removal with nothing to remove, an install, an equal version kept,
    // and a replacement in each direction between the families.
    for (const quiet& q :
         {quiet{{A(), Q(0x0120)}, "/D", 255}, quiet{{A()}, "/D", 1}, quiet{{A()}, "/2.0", 0},
          quiet{{Q(0x0120)}, "/2.0", 0}, quiet{{Q(0x0120)}, "/2.2", 0}, quiet{{P(0x0200)}, "/2.0", 0}}) {
        // A new directory for each round, so no case sees a file changed by the one before.
        fixture::temp_dir dir;
        fixture::write_file(dir / S, set_of(q.before));
        const fixture::result r = fixture::run({S, q.sw}, in(dir.path()));
        // The switch is added to the message because the rounds share this line.
        EXPECT_EQ(r.status, q.status) << q.sw;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Runs, UpdateOfAMissingSetFileFails)
{
    fixture::temp_dir dir;
    const fixture::result r = fixture::run({"NONE", "/2.0", "/V"}, in(dir.path()));
    EXPECT_EQ(r.status, 1);
    // The name typed without an extension is reported with .SET added. The update must not create
    // the missing file, so the directory has to stay empty.
    EXPECT_EQ(r.out, banner() + upd20 + e(2, {"NONE.SET"}) + m(25, {"NONE.SET"}));
    EXPECT_TRUE(fixture::list_dir(dir.path()).empty());
}

}  // namespace
