// examples/INSTALL.BAT run by the DOS command interpreter: each branch, its text with the next
// step it names, and its ERRORLEVEL.
#include <gtest/gtest.h>

#include <optional>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

// One run of the batch file: the drivers in the set file at the start, the arguments and keys
// given, and the text, status and set file expected.
struct install_case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    std::string name;
    std::vector<driver> before;  // empty: no set file
    std::vector<std::string> args;
    std::string input;
    // The whole output, compared byte for byte, line ends as CR LF included.
    std::string out;
    int status;
    std::optional<std::vector<driver>> after;  // nothing: unchanged
};

// What every failure prints: the same set file with /V says why, and /2.0 puts a manager in.
const std::string failed_lines =
    "FAILED: nothing was changed in MAIN.SET.\r\n"
    "Next: D:\\INSTALL.BAT MAIN.SET /V  says why. A set file without a manager\r\n"
    "takes one with D:\\INSTALL.BAT MAIN.SET /2.0 (or /2.01, /2.2).\r\n";

// Every case gets a temporary directory of its own, so no set file carries over from one to the
// next.
class InstallBat : public testing::TestWithParam<install_case> {};

TEST_P(InstallBat, BranchesOnTheErrorlevel)
{
    const install_case& c = GetParam();
    fixture::temp_dir dir;
    const bytes before = set_of(c.before);
    // Without drivers no file is written at all, which is how the Failure case meets a missing set
    // file rather than an empty one.
    if (!c.before.empty()) fixture::write_file(dir / S, before);
    // The batch file is started in place of the program itself, with the temporary directory as
    // the current one, so the bare name MAIN.SET is found there. The path is joined from adjacent
    // literals, so EXAMPLES_DIR must be a string literal.
    const fixture::result r =
        fixture::run_program(EXAMPLES_DIR "/INSTALL.BAT", c.args, fixture::in(dir.path(), c.input));
    EXPECT_EQ(r.status, c.status);
    // The raw output is compared because the expected texts spell out their "\r\n".
    EXPECT_EQ(r.raw, c.out);
    // With `after` given the file must equal the set built from it; without it, a file that was
    // there must keep its exact bytes. A case that starts with no file and names no result is
    // judged by its status and text alone.
    if (c.after) {
        EXPECT_EQ(fixture::read_file(dir / S), set_of(*c.after));
    } else if (!c.before.empty()) {
        EXPECT_EQ(fixture::read_file(dir / S), before);
    }
}

// In DOS, IF ERRORLEVEL n holds for n and everything above it, so a batch file has to test high
// values first. The statuses here would show a wrong order or boundary: 255 for a removal must not
// end in the branch for 20, nor 12 in the one for 11. QUILDOR at 0x0120 gives 12 and at 0x0110
// gives 11, on either side of the line between current and older. Update and NoArgument both end
// with 0 and differ by their text. In RemovalRefusedAtTheQuestion the input is the ESC key, and
// the refusal ends in the same lines and status 1 as a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallBat,
    testing::Values(
        install_case{"Update",
                     {A(), Q(0x0110)},
                     {S, "/2.0"},
                     "",
                     "INSTALLED: the add-in manager for your Tabulon release is in MAIN.SET.\r\n"
                     "Next: D:\\INSTALL.BAT MAIN.SET /C  names the manager it holds.\r\n",
                     0,
                     std::vector<driver>{A(), carried_Q()}},
        install_case{"Removal",
                     {A(), P(0x0200)},
                     {S, "/D"},
                     "",
                     "REMOVED: MAIN.SET holds no add-in manager now.\r\n"
                     "Next: D:\\INSTALL.BAT MAIN.SET /2.0  puts one back (or /2.01, /2.2).\r\n",
                     255,
                     std::vector<driver>{A()}},
        install_case{"CheckQuildor",
                     {A(), Q(0x0120)},
                     {S, "/C"},
                     "",
                     "QUILDOR: MAIN.SET holds QUILDOR 1.2 or later, for Releases 2.0 and 2.01.\r\n"
                     "Next, for Release 2.2 only: D:\\INSTALL.BAT MAIN.SET /2.2\r\n",
                     12,
                     std::nullopt},
        install_case{"CheckPelldor",
                     {P(0x0200)},
                     {S, "/C"},
                     "",
                     "PELLDOR: MAIN.SET holds PELLDOR, the add-in manager for Release 2.2.\r\n"
                     "Next, for Release 2.0 or 2.01 only: D:\\INSTALL.BAT MAIN.SET /2.0\r\n",
                     20,
                     std::nullopt},
        install_case{"CheckOlder",
                     {Q(0x0110)},
                     {S, "/C"},
                     "",
                     "OLDER: MAIN.SET holds a manager older than QUILDOR 1.2.\r\n"
                     "Next: D:\\INSTALL.BAT MAIN.SET /2.0  updates it (or /2.01, /2.2),\r\n"
                     "or put TBN.DYN beside MAIN.SET and run D:\\INSTALL.BAT MAIN.SET again.\r\n",
                     11,
                     std::nullopt},
        install_case{"Failure", {}, {S, "/2.0"}, "", failed_lines, 1, std::nullopt},
        install_case{"RemovalRefusedAtTheQuestion",
                     {A(), Q(0x0120)},
                     {S, "/D", "/V"},
                     "\x1b",
                     banner_crlf() +
                         "\r\nThe set file contains the add-in manager driver QUILDOR Version 1.20,\r\n"
                         "for use in Tabulon Releases 2.0 or 2.01 exclusively.\r\n\r\n"
                         "Press ENTER to delete the add-in manager from the Tabulon driver set file\r\n"
                         "MAIN.SET.\r\nPress ESC to exit without deleting the add-in manager.\r\n\r\n" +
                         failed_lines,
                     1,
                     std::nullopt},
        install_case{"NoArgument",
                     {},
                     {},
                     "",
                     "Usage: INSTALL setfile [/2.0 or /2.01 or /2.2] [/D] [/C] [/V]\r\n"
                     "Next: INSTALL C:\\TABULON\\MAIN.SET /C  names the manager in that set file.\r\n",
                     0,
                     std::nullopt}),
    [](const testing::TestParamInfo<install_case>& info) { return info.param.name; });

}  // namespace
