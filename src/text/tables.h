// The message and error tables, and the names of the rows that the program prints. (The names of
// the managers are in the table of their families, images/families.h.)
#pragma once

#include <array>

#include "host/traits.h"

namespace vordant {

// The program's version, as the banner and --version give it.
constexpr const char* PROGRAM_VERSION = "1.1";

extern const std::array<const char*, 38> message;

// Rows 4 to 18 of the message table, the usage screen, one after the other; and the block of the
// long options that --help shows after it. Program data (host/program_data.h): MS-DOS keeps them in
// its program file, since nothing but the usage screen and --help shows them.
HOST_PROGRAM_DATA inline constexpr char usage_rows[] =
    "Usage:\n"
    "\t\t vordant parameter_1 [parameter_2] [/x]\n"
    "parameter_1\t\t\t Path and name of the Tabulon .SET file where the\n"
    "\t\t\t\t\t\t\t QUILDOR.DRV (Releases 2.0/2.01) or the\n"
    "\t\t\t\t\t\t\t PELLDOR.DRV (Release 2.2) are going to be appended,\n"
    "\t\t\t\t\t\t\t deleted or checked.\n"
    "parameter_2\t\t\t Path where the proper .DYN file resides,\n"
    "\t\t\t\t\t\t\t if different from the path of the Tabulon .SET file.\n"
    "switches\t\t\t\t /x where x can be: "
    "the Tabulon Release number, as follows,\n"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t  /2.0, /2.01 or /2.2,\n"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t and /D to delete or /C for checking\n"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t and /V for verbose.\n"
    "Exits with ERRORLEVEL: 0 if a correct manager is in the set file, 1 if error,\n"
    "with the add-in manager version multiplied by ten if checking, -1 if deleted.\n";
HOST_PROGRAM_DATA inline constexpr char long_options_help[] =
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
extern const std::array<const char*, 17> error;

// Message rows.
constexpr int M_BANNER_FIRST = 0;  // the banner is rows 0 to 2
constexpr int M_BANNER_LAST = 2;
constexpr int M_CARRIED = 3;        // the carried versions (usage screen)
constexpr int M_REMOVED = 22;       // the removed driver and its version
constexpr int M_REMOVED_FROM = 23;  // ... and the set file it left
constexpr int M_CHECKING = 24;
constexpr int M_NO_MANAGER = 25;
constexpr int M_UPDATING = 26;
constexpr int M_SET_FILE = 27;  // then M_NOT_MODIFIED or M_MODIFIED, M_CONTAINS, M_CORRECT_FOR
constexpr int M_NOT_MODIFIED = 28;
constexpr int M_MODIFIED = 29;
constexpr int M_CONTAINS = 30;
constexpr int M_CORRECT_FOR = 31;
constexpr int M_FOUND = 32;  // a manager entry found; then the releases its family serves
constexpr int M_FOR_QUILDOR = 33;
constexpr int M_FOR_PELLDOR = 34;
constexpr int M_PRESS_ENTER = 35;
constexpr int M_PRESS_ESC = 36;
constexpr int M_NOT_NEWER = 37;

// Error rows.
constexpr int E_NO_DYN = 0;
constexpr int E_DEFECTIVE_DYN = 1;
constexpr int E_CANNOT_OPEN = 2;
constexpr int E_IMPROPER_VERSION = 3;
constexpr int E_NO_MEMORY = 4;
constexpr int E_CANNOT_READ = 5;
constexpr int E_QUILDOR_IN_SET = 6;  // an update for the other family meets it; then the row after
constexpr int E_PELLDOR_IN_SET = 8;  // it, which names the set file
constexpr int E_QUILDOR_TOO_OLD = 11;
constexpr int E_PELLDOR_TOO_OLD = 12;
constexpr int E_CANNOT_WRITE = 13;
constexpr int E_CANNOT_RENAME = 14;
constexpr int E_SEEK = 15;
constexpr int E_NEED_SET_NAME = 16;

}  // namespace vordant
