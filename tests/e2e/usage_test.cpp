// The usage screen through the built program: its bytes and its statuses.
#include <gtest/gtest.h>

#include <ostream>

#include "fixture.h"

namespace {

// Compares the screens and one-line messages of the program with their full text, tabs included.
// The help screen is cut out of the usage screen at "ERROR: " and "Usage:\n" and the long options
// are added, so these two markers must stay in the text. One table pairs command lines with the
// screen they must print; another pairs malformed long options with their message on standard
// error. Runs that should touch nothing are checked by listing their directory afterwards.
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

// The usage screen without its error line, and the long options after it.
const std::string help_screen =
    usage_screen.substr(0, usage_screen.find("ERROR: ")) +
    usage_screen.substr(usage_screen.find("Usage:\n")) +
    "\n"
    "Long options, each first on the command line:\n"
    "  vordant --list SETFILE                every entry, and a check of its form\n"
    "  vordant --list --json SETFILE         the same as one JSON document\n"
    "  vordant --extract SETFILE [NAME ...]  its drivers as files NAME.DRV, here\n"
    "  vordant --add SETFILE DRIVER.DRV ...  driver files into it, in one go\n"
    "  vordant --delete SETFILE NAME ...     entries out of it, in one go\n"
    "  vordant --extract --entries SETFILE N ...  entries by their number N in --list\n"
    "  vordant --delete --entries SETFILE N ...   the same, out of it\n"
    "  vordant --version                     the version, and the carried managers'\n"
    "  vordant --help                        this screen\n"
    "Manual: man vordant (Windows: README.TXT; MS-DOS: DOC\\VORDANT\\VORDANT.TXT).\n";

// The arguments are the whole command line after the program name; an empty list is a run with
// none at all.
struct usage_case {
    std::vector<std::string> args;
    int status;
    std::string out;
};

class UsageScreen : public testing::TestWithParam<usage_case> {};

TEST_P(UsageScreen, PrintsTheWholeScreenWithItsStatus)
{
    fixture::temp_dir dir;
    const fixture::result r = fixture::run(GetParam().args, fixture::in(dir.path()));
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, "");
    // The run starts in an empty directory, so any file it made would show here.
    EXPECT_TRUE(fixture::list_dir(dir.path()).empty());
}

// Six arguments bring the usage screen whatever they are, /V included, and its error line still
// speaks of a missing set name. The same text without that line is help, and asking for it is no
// error: status 0. The short forms count as help when they stand alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageScreen,
    testing::Values(
        usage_case{{}, 1, usage_screen},                                           // no argument
        usage_case{{"A.SET", "/V", "/C", "/D", "/2.0", "/2.2"}, 1, usage_screen},  // six arguments
        usage_case{{"A.SET", "/V", "/V", "/V", "/V", "/V"}, 1, usage_screen},      // /V does not matter
        usage_case{{"--help"}, 0, help_screen}, usage_case{{"/?"}, 0, help_screen},
        usage_case{{"-?"}, 0, help_screen}, usage_case{{"-h"}, 0, help_screen}));

TEST(Help, EveryLineOfTheLongOptionsFitsEightyColumns)
{
    // Here at is the newline before a line and end the one that closes it, so the line has end -
    // at - 1 characters: with newlines at 10 and 15 it is the 4 characters from 11 to 14. The walk
    // starts at the heading because the older part above it is laid out with tabs.
    for (std::size_t at = help_screen.find("\nLong options"); at != std::string::npos;) {
        const std::size_t end = help_screen.find('\n', at + 1);
        if (end == std::string::npos) break;
        EXPECT_LE(end - at - 1, 80u) << help_screen.substr(at + 1, end - at - 1);
        // The closing newline of this line is the opening one of the next. After the last line no
        // further newline is found and the loop breaks.
        at = end;
    }
}

TEST(Version, AloneItIsOneLineAndStatus0)
{
    fixture::temp_dir dir;
    const fixture::result r = fixture::run({"--version"}, fixture::in(dir.path()));
    EXPECT_EQ(r.status, 0);
    // PROJECT_VERSION must be defined as a string literal, since it is joined with its neighbours
    // at compile time.
    EXPECT_EQ(r.out, "vordant " PROJECT_VERSION " (QUILDOR.DRV 1.20, PELLDOR.DRV 2.0)\n");
    EXPECT_TRUE(fixture::list_dir(dir.path()).empty());
}

// A long option in any other form: one line on standard error, nothing on standard output,
// status 1, nothing read or written.
struct misuse_case {
    std::vector<std::string> args;
    std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of
// misuse_case. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const misuse_case& c, std::ostream* os) { *os << c.err; }

class Misuse : public testing::TestWithParam<misuse_case> {};

TEST_P(Misuse, SaysWhatIsWrongAndTheRightForm)
{
    fixture::temp_dir dir;
    const std::string set = "MAIN.SET";
    // The content is no set file on purpose: the message expected is about the form of the command
    // line, so it must come before any complaint about the content.
    fixture::write_file(dir / set, std::string("not a set file"));
    const fixture::result r = fixture::run(GetParam().args, fixture::in(dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    if (!fixture::on_dos) {  // DOSBox shows standard error on its console
        EXPECT_EQ(r.err, GetParam().err + "\n");
    }
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{set});
}

// Starts with a semicolon because it is joined directly to the unknown option, as in "unknown
// option --bogus; the long options are".
const std::string options = "; the long options are --list, --extract, --add, --delete, --version and --help";

// Long options are told apart by case, so --LIST is unknown, and a bare -- is an unknown option
// and not an end of options. The --help case with six /V has seven arguments, and still gets its
// own message instead of the usage screen: the long option is looked at before the arguments are
// counted. --json and --entries have a meaning right after their option; --json in first place is
// unknown, and after the set file it is one argument too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, Misuse,
    testing::Values(
        misuse_case{{"--list"}, "vordant: --list needs one set file: vordant --list SETFILE"},
        misuse_case{{"--list", "MAIN", "/C"},
                    "vordant: --list takes one set file, no more: vordant --list SETFILE"},
        misuse_case{{"--version", "/C"}, "vordant: --version takes nothing after it: vordant --version"},
        misuse_case{{"--help", "MAIN.SET"}, "vordant: --help takes nothing after it: vordant --help"},
        misuse_case{{"--bogus"}, "vordant: unknown option --bogus" + options},
        misuse_case{{"--LIST", "MAIN"}, "vordant: unknown option --LIST" + options},
        misuse_case{{"--", "MAIN.SET", "/D"}, "vordant: unknown option --" + options},
        misuse_case{{"--help", "/V", "/V", "/V", "/V", "/V", "/V"},
                    "vordant: --help takes nothing after it: vordant --help"},
        misuse_case{{"--extract"},
                    "vordant: --extract needs a set file: vordant --extract SETFILE [NAME ...]"},
        misuse_case{{"--add", "MAIN"},
                    "vordant: --add needs a set file and a driver file at least: vordant --add SETFILE "
                    "DRIVER.DRV ..."},
        misuse_case{
            {"--delete", "MAIN"},
            "vordant: --delete needs a set file and a name at least: vordant --delete SETFILE NAME ..."},
        // The second word of a long option stands right after it; anywhere else it is none.
        misuse_case{{"--list", "--json"},
                    "vordant: --list --json needs one set file: vordant --list --json SETFILE"},
        misuse_case{{"--list", "--json", "MAIN", "/C"},
                    "vordant: --list --json takes one set file, no more: vordant --list --json SETFILE"},
        misuse_case{{"--list", "MAIN", "--json"},
                    "vordant: --list takes one set file, no more: vordant --list SETFILE"},
        misuse_case{{"--json", "MAIN"}, "vordant: unknown option --json" + options},
        misuse_case{{"--extract", "--entries", "MAIN"},
                    "vordant: --extract --entries needs a set file and an index at least: vordant --extract "
                    "--entries SETFILE N ..."},
        misuse_case{{"--delete", "--entries", "MAIN"},
                    "vordant: --delete --entries needs a set file and an index at least: vordant --delete "
                    "--entries SETFILE N ..."}));

TEST(Misuse, AFirstArgumentThatIsNoLongOptionKeepsItsMeaning)
{
    // "-h" beside another argument, or "-x", is a set file's path like any first argument.
    fixture::temp_dir dir;
    // Neither path exists in the empty directory, so the runs fail with status 1, and silently as
    // /V is not given. Alone, "-h" would have printed the help screen with status 0.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-h", "/C"}, std::vector<std::string>{"-x"}}) {
        const fixture::result r = fixture::run(args, fixture::in(dir.path()));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
