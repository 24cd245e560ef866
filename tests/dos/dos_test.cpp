// MS-DOS only: where DOS's own rules differ from the other hosts', and the program's capacity in
// conventional memory.
#include <gtest/gtest.h>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;
using fixture::in;

struct dos_case {
    std::string name;
    std::vector<std::string> args;  // after the set file path; /V is added
    std::string out;                // after the banner
    int status;
};

class Dos : public testing::TestWithParam<dos_case> {};

TEST_P(Dos, FollowsTheRulesOfMsDos)
{
    const dos_case& c = GetParam();
    fixture::temp_dir dir;
    const bytes before = set_of({A(), Q(0x0120)});
    fixture::write_file(dir / S, before);
    std::vector<std::string> args = c.args;
    args.push_back("/V");
    const fixture::result r = fixture::run(args, in(dir.path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, banner() + c.out);
    EXPECT_EQ(fixture::read_file(dir / S), before);
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dos,
    testing::Values(
        // A path that begins with "/" is a switch on MS-DOS, never the TBN.DYN directory: here an
        // unrecognised one, so the run is a check.
        dos_case{"SlashPathIsASwitch", {S, "/TAB/DYN"}, m(24, {S}) + m(32, {"QUILDOR ", "1.20"}) + m(33), 12},
        // Names are found in any case, and printed as typed.
        dos_case{
            "LowerCaseNames", {"main", "/c"}, m(24, {"main.SET"}) + m(32, {"QUILDOR ", "1.20"}) + m(33), 12},
        // A device name is no set file, whatever its extension.
        dos_case{"DeviceIsNoSetFile",
                 {"NUL", "/C"},
                 m(24, {"NUL.SET"}) + e(2, {"NUL.SET"}) + m(25, {"NUL.SET"}),
                 1},
        dos_case{"DriveAndBackslashes",
                 {"C:\\MAIN", "/C"},
                 m(24, {"C:\\MAIN.SET"}) + m(32, {"QUILDOR ", "1.20"}) + m(33),
                 12}),
    [](const testing::TestParamInfo<dos_case>& info) { return info.param.name; });

// The largest set file: 818 entries, the directory copy 65,520 bytes, and a body of 65,471 bytes.
std::vector<driver> largest()
{
    std::vector<driver> drivers(815, setbuild::make_driver("X", 0, 1));
    drivers[100] = setbuild::make_driver("BIG", 65471, 7);
    drivers[400] = setbuild::make_driver("MID", 30000, 8);
    drivers[816 - 2] = Q(0x0110);
    drivers.push_back(setbuild::make_driver("LAST", 900, 9));
    drivers.push_back(A());
    drivers.push_back(B());
    return drivers;
}

// With 200 KB free the bodies go through a buffer of 64 KB; with 165 KB, through one of less than
// the largest body, which is split across fillings: the same bytes either way.
class DosMemory : public testing::TestWithParam<int> {};

TEST_P(DosMemory, TheLargestSetFileIsUpdatedInThisMuchConventionalMemory)
{
    fixture::temp_dir dir;
    std::vector<driver> drivers = largest();
    ASSERT_EQ(drivers.size(), 818u);
    fixture::write_file(dir / S, set_of(drivers));
    fixture::run_options opt = in(dir.path());
    opt.dos_free_kb = GetParam();
    const fixture::result r = fixture::run({S, "/2.0", "/V"}, opt);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + upd20 + m(27, {S}) + m(29) + m(30, {"QUILDOR", "1.20"}) + m(31, {"2.0"}));
    std::vector<driver> after;
    for (const driver& d : drivers)
        if (std::string(d.entry.shortname.data(), 8) != "QUILDOR ") after.push_back(d);
    after.push_back(carried_Q());
    EXPECT_EQ(fixture::read_file(dir / S), set_of(after));
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
}

INSTANTIATE_TEST_SUITE_P(FreeKb, DosMemory, testing::Values(200, 165));

TEST(DosMemoryShort, TooLittleMemoryIsErrorFourAndChangesNothing)
{
    fixture::temp_dir dir;
    const bytes before = set_of(largest());
    fixture::write_file(dir / S, before);
    fixture::run_options opt = in(dir.path());
    opt.dos_free_kb = 100;  // the program's segment fits, the directory copy does not
    const fixture::result r = fixture::run({S, "/2.0", "/V"}, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + upd20 + e(4) + nodriver);
    EXPECT_EQ(fixture::read_file(dir / S), before);
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
}

// A replacement stopped between its two renames leaves the old set file under the backup name:
// every run, a check too, puts it back first, silently, and removes the new file.
// The librarian's reading runs do the same, before they read it.
TEST(DosRecovery, ListingAndExtractionFindTheSetFileThatAnInterruptedReplacementLeftAside)
{
    for (const bool extract : {false, true}) {
        fixture::temp_dir dir;
        const bytes old = set_of({A(), Q(0x0120)});
        fixture::write_file(dir / "MAIN._$S", old);
        fixture::write_file(dir / T, set_of({A(), carried_Q()}));
        const fixture::result r = fixture::run(
            extract ? std::vector<std::string>{"--extract", S, "A"} : std::vector<std::string>{"--list", S},
            in(dir.path()));
        EXPECT_EQ(r.status, 0) << extract;
        EXPECT_EQ(fixture::read_file(dir / S), old) << extract;
        const std::vector<std::string> left =
            extract ? std::vector<std::string>{"A.DRV", S} : std::vector<std::string>{S};
        EXPECT_EQ(fixture::list_dir(dir.path()), left) << extract;
    }
}

TEST(DosRecovery, ACheckFindsTheSetFileThatAnInterruptedReplacementLeftAside)
{
    fixture::temp_dir dir;
    const bytes old = set_of({A(), Q(0x0120)});
    fixture::write_file(dir / "MAIN._$S", old);
    fixture::write_file(dir / T, set_of({A(), carried_Q()}));
    const fixture::result r = fixture::run({S, "/C", "/V"}, in(dir.path()));
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.out, banner() + m(24, {S}) + m(32, {"QUILDOR ", "1.20"}) + m(33));
    EXPECT_EQ(fixture::read_file(dir / S), old);
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
}

// Stopped after the renames: the new set file is in place, and the backup goes.
TEST(DosRecovery, AnUpdateAfterAStopBehindTheRenamesRemovesTheBackup)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / S, set_of({A(), carried_Q()}));
    fixture::write_file(dir / "MAIN._$S", set_of({A(), Q(0x0110)}));
    const fixture::result r = fixture::run({S, "/2.0"}, in(dir.path()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fixture::read_file(dir / S), set_of({A(), carried_Q()}));
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
}

}  // namespace
