// The fixed texts of the program: every message and error row, by index.
#include "text/tables.h"

#include "images/families.h"

namespace vordant {

// The family table names its rows by number, below these tables: each must be the row named here.
static_assert(quildor_rows.too_old == E_QUILDOR_TOO_OLD && pelldor_rows.too_old == E_PELLDOR_TOO_OLD);
// Rows 6 and 8. Each is followed by the row that names the set file (7 and 9), so a move of either
// has to take its follower along.
static_assert(quildor_rows.met_by_other == E_QUILDOR_IN_SET && pelldor_rows.met_by_other == E_PELLDOR_IN_SET);
// Rows 33 and 34, the releases a family serves, which complete the sentence that row 32 leaves
// open at its comma.
static_assert(quildor_rows.serves == M_FOR_QUILDOR && pelldor_rows.serves == M_FOR_PELLDOR);

// The position of a row is its number, which the M_ constants repeat, so an unused row stays as ""
// to keep the later numbers in place. A row too many does not compile, but a missing one leaves a
// null pointer at the end. Some rows are pieces of one sentence: 27, 28 and 30 give "Driver set
// file: X was not modified and still", a newline, then "contains the driver". In rows 32 and 37 no
// blank follows the first "%s", so the text put there has to end in one.
const std::array<const char*, 38> message = {
    /*  0 */ "\nVORDANT  Add-in manager loading utility.  Version 1.1.\n",
    /*  1 */ "\t\t\t Copyright (C) 1989, 1990 The VORDANT developers.\n",
    /*  2 */ "\t\t\t All rights reserved.\n\n",
    /*  3 */ "VORDANT.EXE contains QUILDOR.DRV Version %s and PELLDOR.DRV Version %s.\n\n",
    /*  4 */ "",  // rows 4 to 18: the usage screen, usage_rows in text/tables.h
    /*  5 */ "",
    /*  6 */ "",
    /*  7 */ "",
    /*  8 */ "",
    /*  9 */ "",
    /* 10 */ "",
    /* 11 */ "",
    /* 12 */ "",
    /* 13 */ "",
    /* 14 */ "",
    /* 15 */ "",
    /* 16 */ "",
    /* 17 */ "",
    /* 18 */ "",
    /* 19 */ "",
    /* 20 */ "",
    /* 21 */ "The driver set %s,\nwas not modified.\n",
    /* 22 */ "The driver %s Version %s,\n",
    /* 23 */ "has been deleted from the Tabulon driver set file %s.\n\n",
    /* 24 */ "\nChecking for an add-in manager in the set file:\n%s\n",
    /* 25 */ "\nDriver set file: %s,\ndoes not contain an add-in manager driver.\n\n",
    /* 26 */ "\nUpdating the Tabulon Release %s driver set file to include %s.\n\n",
    /* 27 */ "Driver set file: %s",
    /* 28 */ " was not modified and still",
    /* 29 */ " was modified and now",
    /* 30 */ "\ncontains the driver %s Version %s,\n",
    /* 31 */ "which is a correct EXE format add-in manager driver for Tabulon Release %s.\n\n",
    /* 32 */ "\nThe set file contains the add-in manager driver %sVersion %s,\n",
    /* 33 */ "for use in Tabulon Releases 2.0 or 2.01 exclusively.\n",
    /* 34 */ "for use in Tabulon Release 2.2 exclusively.\n",
    /* 35 */ "\nPress ENTER to delete the add-in manager from the Tabulon driver set file\n%s.\n",
    /* 36 */ "Press ESC to exit without deleting the add-in manager.\n\n",
    /* 37 */
    "The add-in manager in the set file is an equal or later version than\nthe version of %scontained in "
    "VORDANT.EXE.\n\n",
};

// Numbered by position like the messages, with the E_ constants as the names. Rows 7 and 9 start
// with tabs because they go on from the row before them. Rows 0 and 1 join their two arguments
// with nothing between, so any separator has to come with the arguments.
const std::array<const char*, 17> error = {
    /*  0 */ "ERROR: No TBN.DYN found in %s%s.\n",
    /*  1 */ "ERROR: Defective TBN.DYN file in %s%s.\n",
    /*  2 */ "ERROR: Can not open file: %s.\n",
    /*  3 */ "ERROR: Driver set %s is an improper version.\n",
    /*  4 */ "ERROR: Can not allocate enough memory.\n",
    /*  5 */ "ERROR: Can not read file: %s.\n",
    /*  6 */ "ERROR: QUILDOR.DRV is in driver set file.\n",
    /*  7 */ "\t\t %s\nis an incorrect .SET file for Tabulon Release 2.2.\n",
    /*  8 */ "ERROR: PELLDOR.DRV is in driver set file.\n",
    /*  9 */ "\t\t %s\nis an incorrect .SET file for Tabulon Releases 2.0 or 2.01.\n",
    /* 10 */ "ERROR: Can not read date and time from: %s.\n",
    /* 11 */ "ERROR: QUILDOR.DRV driver should be Version 1.2+.\n",
    /* 12 */ "ERROR: PELLDOR.DRV driver should be Version 2.0+.\n",
    /* 13 */ "ERROR: Can not write new driver set file.\n",
    /* 14 */ "ERROR: Can not rename driver set file.\n",
    /* 15 */ "ERROR: Seek failure.\n",
    /* 16 */ "ERROR: A driver set name is needed in the command line.\n",
};

}  // namespace vordant
