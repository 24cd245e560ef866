// Every text of the program held against its bytes as written out here, so that a changed
// character in a table shows even where the other tests build their expectations from it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "images/families.h"
#include "text/tables.h"

namespace {

using row = std::pair<int, const char*>;

// Each row pairs an index into vordant::message with the exact bytes expected there, tabs and line
// ends included. The %s marks are compared as they stand, since nothing is formatted here. Keep
// the rows in ascending order: the usage screen is joined from rows 4 to 18 in the order they have
// in this array.
const row messages[] = {
    {0, "\nVORDANT  Add-in manager loading utility.  Version 1.1.\n"},
    {1, "\t\t\t Copyright (C) 1989, 1990 The VORDANT developers.\n"},
    {2, "\t\t\t All rights reserved.\n\n"},
    {3, "VORDANT.EXE contains QUILDOR.DRV Version %s and PELLDOR.DRV Version %s.\n\n"},
    {4, "Usage:\n"},
    {5, "\t\t vordant parameter_1 [parameter_2] [/x]\n"},
    {6, "parameter_1\t\t\t Path and name of the Tabulon .SET file where the\n"},
    {7, "\t\t\t\t\t\t\t QUILDOR.DRV (Releases 2.0/2.01) or the\n"},
    {8, "\t\t\t\t\t\t\t PELLDOR.DRV (Release 2.2) are going to be appended,\n"},
    {9, "\t\t\t\t\t\t\t deleted or checked.\n"},
    {10, "parameter_2\t\t\t Path where the proper .DYN file resides,\n"},
    {11, "\t\t\t\t\t\t\t if different from the path of the Tabulon .SET file.\n"},
    {12, "switches\t\t\t\t /x where x can be: "},
    {13, "the Tabulon Release number, as follows,\n"},
    {14, "\t\t\t\t\t\t\t\t\t\t\t\t\t\t  /2.0, /2.01 or /2.2,\n"},
    {15, "\t\t\t\t\t\t\t\t\t\t\t\t\t and /D to delete or /C for checking\n"},
    {16, "\t\t\t\t\t\t\t\t\t\t\t\t\t and /V for verbose.\n"},
    {17, "Exits with ERRORLEVEL: 0 if a correct manager is in the set file, 1 if error,\n"},
    {18, "with the add-in manager version multiplied by ten if checking, -1 if deleted.\n"},
    {19, ""},
    {20, ""},
    {21, "The driver set %s,\nwas not modified.\n"},
    {22, "The driver %s Version %s,\n"},
    {23, "has been deleted from the Tabulon driver set file %s.\n\n"},
    {24, "\nChecking for an add-in manager in the set file:\n%s\n"},
    {25, "\nDriver set file: %s,\ndoes not contain an add-in manager driver.\n\n"},
    {26, "\nUpdating the Tabulon Release %s driver set file to include %s.\n\n"},
    {27, "Driver set file: %s"},
    {28, " was not modified and still"},
    {29, " was modified and now"},
    {30, "\ncontains the driver %s Version %s,\n"},
    {31, "which is a correct EXE format add-in manager driver for Tabulon Release %s.\n\n"},
    {32, "\nThe set file contains the add-in manager driver %sVersion %s,\n"},
    {33, "for use in Tabulon Releases 2.0 or 2.01 exclusively.\n"},
    {34, "for use in Tabulon Release 2.2 exclusively.\n"},
    {35, "\nPress ENTER to delete the add-in manager from the Tabulon driver set file\n%s.\n"},
    {36, "Press ESC to exit without deleting the add-in manager.\n\n"},
    {37,
     "The add-in manager in the set file is an equal or later version than\nthe version of %scontained in "
     "VORDANT.EXE.\n\n"},
};

// Laid out like the messages, with indexes into vordant::error. Rows 7 and 9 lack the "ERROR:"
// start because they carry on from rows 6 and 8: the first names the driver found, the second the
// set file and the release it is wrong for.
const row errors[] = {
    {0, "ERROR: No TBN.DYN found in %s%s.\n"},
    {1, "ERROR: Defective TBN.DYN file in %s%s.\n"},
    {2, "ERROR: Can not open file: %s.\n"},
    {3, "ERROR: Driver set %s is an improper version.\n"},
    {4, "ERROR: Can not allocate enough memory.\n"},
    {5, "ERROR: Can not read file: %s.\n"},
    {6, "ERROR: QUILDOR.DRV is in driver set file.\n"},
    {7, "\t\t %s\nis an incorrect .SET file for Tabulon Release 2.2.\n"},
    {8, "ERROR: PELLDOR.DRV is in driver set file.\n"},
    {9, "\t\t %s\nis an incorrect .SET file for Tabulon Releases 2.0 or 2.01.\n"},
    {10, "ERROR: Can not read date and time from: %s.\n"},
    {11, "ERROR: QUILDOR.DRV driver should be Version 1.2+.\n"},
    {12, "ERROR: PELLDOR.DRV driver should be Version 2.0+.\n"},
    {13, "ERROR: Can not write new driver set file.\n"},
    {14, "ERROR: Can not rename driver set file.\n"},
    {15, "ERROR: Seek failure.\n"},
    {16, "ERROR: A driver set name is needed in the command line.\n"},
};

TEST(Texts, EveryMessageIsAsWritten)
{
    // A message added to the program without a row here fails at this count. The test has to stop
    // here, because the loop below would otherwise index past the end of a shorter program table.
    ASSERT_EQ(std::size(messages), vordant::message.size());
    // Rows 4 to 18, the usage screen, stand one after the other in the program data.
    std::string usage;
    for (const auto& [i, text] : messages) {
        // Both ends belong to the usage screen, so fifteen rows are gathered and not compared one
        // by one.
        if (i >= 4 && i <= 18)
            usage += text;
        else
            EXPECT_EQ(std::string(vordant::message[static_cast<std::size_t>(i)]), text) << "message " << i;
    }
    // One comparison covers the whole screen, so a missing, doubled or misplaced line shows here.
    EXPECT_EQ(std::string(vordant::usage_rows), usage);
}

TEST(Texts, EveryErrorIsAsWritten)
{
    // Checked before the loop for the same reason as the messages: the row numbers are used as
    // indexes without a further check.
    ASSERT_EQ(std::size(errors), vordant::error.size());
    for (const auto& [i, text] : errors)
        EXPECT_EQ(std::string(vordant::error[static_cast<std::size_t>(i)]), text) << "error " << i;
}

TEST(Texts, TheBannerKeepsItsForm)
{
    // Messages 1 and 2: three tabs and a blank first; one newline after 1, two after 2.
    const std::string one = vordant::message[1], two = vordant::message[2];
    EXPECT_EQ(one.substr(0, 4), "\t\t\t ");
    EXPECT_EQ(two.substr(0, 4), "\t\t\t ");
    // The first newline found is also the last character, which proves there is just one.
    EXPECT_EQ(one.find('\n'), one.size() - 1);
    // The first newline stands last but one. Together with the next check this allows two newlines
    // at the end and none earlier.
    EXPECT_EQ(two.find('\n'), two.size() - 2);
    EXPECT_EQ(two.substr(two.size() - 2), "\n\n");
}

TEST(Texts, TheFamiliesAndReleasesAreAsWritten)
{
    using vordant::release;
    // The blank at the end belongs to the short name: messages 32 and 37 have "%sVersion" and
    // "%scontained" with no blank of their own. Message 30 has "%s Version" and so needs the name
    // without it.
    EXPECT_EQ(std::string(vordant::quildor.shortname), "QUILDOR ");
    EXPECT_EQ(std::string(vordant::pelldor.shortname), "PELLDOR ");
    EXPECT_EQ(std::string(vordant::quildor.driver_file), "QUILDOR.DRV");
    EXPECT_EQ(std::string(vordant::pelldor.driver_file), "PELLDOR.DRV");
    const std::pair<release, const char*> releases[] = {
        {release::r2_0, "2.0"}, {release::r2_01, "2.01"}, {release::r2_2, "2.2"}};
    for (const auto& [r, text] : releases)
        EXPECT_EQ(std::string(vordant::release_text(r)), text);
    // Addresses are compared, not contents: family_of must return the one shared object, and
    // releases 2.0 and 2.01 must lead to the same one.
    EXPECT_EQ(&vordant::family_of(release::r2_0), &vordant::quildor);
    EXPECT_EQ(&vordant::family_of(release::r2_01), &vordant::quildor);
    EXPECT_EQ(&vordant::family_of(release::r2_2), &vordant::pelldor);
    // Each family's rows: the releases it serves, its refusal by the other, its least version.
    EXPECT_EQ(vordant::quildor.serves, 33);
    // An index into the messages: 33 is the line for Releases 2.0 or 2.01, 34 the line for Release
    // 2.2. Renumbering the messages means changing these too.
    EXPECT_EQ(vordant::pelldor.serves, 34);
    // Indexes into the errors from here to the least versions: 6 and 8 say which driver is in the
    // set file, 11 and 12 which version it should have.
    EXPECT_EQ(vordant::quildor.met_by_other, 6);
    EXPECT_EQ(vordant::pelldor.met_by_other, 8);
    EXPECT_EQ(vordant::quildor.too_old, 11);
    EXPECT_EQ(vordant::pelldor.too_old, 12);
    // The high byte is the major version and the low byte holds the two minor digits in hex:
    // 0x0120 is 1.20, the "1.2+" of error 11, and 0x0200 is the "2.0+" of error 12.
    EXPECT_EQ(vordant::quildor.min_version, 0x0120);
    EXPECT_EQ(vordant::pelldor.min_version, 0x0200);
}

}  // namespace
