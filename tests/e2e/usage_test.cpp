// The usage screen through the built program: its bytes and its statuses.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

const std::string usage_screen =
    "\nVORDANT  Add-in manager loading utility.  Version 1.1.\n"
    "\t\t\t Copyright (C) 1989, 1990 The VORDANT developers.\n"
    "\t\t\t All rights reserved.\n\n"
    "VORDANT.EXE contains QUILDOR.DRV Version 1.20 and PELLDOR.DRV Version 2.0.\n\n"
    "ERROR: A driver set name is needed in the command line.\n"
    "Usage:\n"
    "\t\t vordant parameter_1 [parameter_2] [/x]\n"
    "parameter_1\t\t\t Path and name of the Tabulon .SET file where the\n"
    "\t\t\t\t\t\t\t QUILDOR.DRV (Releases 2.0/2.01) or the\n"
    "\t\t\t\t\t\t\t PELLDOR.DRV (Release 2.2) are going to be appended,\n"
    "\t\t\t\t\t\t\t deleted or checked.\n"
    "parameter_2\t\t\t Path where the proper .DYN file resides,\n"
    "\t\t\t\t\t\t\t if different from the path of the Tabulon .SET file.\n"
    "switches\t\t\t\t /x where x can be: the Tabulon Release number, as follows,\n"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t  /2.0, /2.01 or /2.2,\n"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t and /D to delete or /C for checking\n"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t and /V for verbose.\n"
    "Exits with ERRORLEVEL: 0 if a correct manager is in the set file, 1 if error,\n"
    "with the add-in manager version multiplied by ten if checking, -1 if deleted.\n";

struct usage_case {
    std::vector<std::string> args;
    int status;
};

class UsageScreen : public testing::TestWithParam<usage_case> {};

TEST_P(UsageScreen, PrintsTheWholeScreenWithItsStatus)
{
    fixture::temp_dir dir;
    const fixture::result r = fixture::run(GetParam().args, fixture::in(dir.path()));
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, usage_screen);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fixture::list_dir(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageScreen,
    testing::Values(usage_case{{}, 1},                                           // no argument
                    usage_case{{"A.SET", "/V", "/C", "/D", "/2.0", "/2.2"}, 1},  // six arguments
                    usage_case{{"A.SET", "/V", "/V", "/V", "/V", "/V"}, 1},      // /V does not matter
                    usage_case{{"--help"}, 0}, usage_case{{"/?"}, 0}, usage_case{{"-?"}, 0},
                    usage_case{{"-h"}, 0}));

TEST(Version, AloneItIsOneLineAndStatus0)
{
    fixture::temp_dir dir;
    const fixture::result r = fixture::run({"--version"}, fixture::in(dir.path()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vordant " PROJECT_VERSION " (QUILDOR.DRV 1.20, PELLDOR.DRV 2.0)\n");
    EXPECT_TRUE(fixture::list_dir(dir.path()).empty());
    // Beside another argument it is a set file path, as every first argument is.
    const fixture::result beside = fixture::run({"--version", "/C"}, fixture::in(dir.path()));
    EXPECT_EQ(beside.status, 1);
    EXPECT_EQ(beside.out, "");
}

TEST(UsageScreen, HelpWordsBesideOtherArgumentsAreOrdinaryArguments)
{
    // With a second argument "--help" is a set file path: a run (a check of a missing file), not help.
    fixture::temp_dir dir;
    const fixture::result r = fixture::run({"--help", "/C"}, fixture::in(dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

}  // namespace
