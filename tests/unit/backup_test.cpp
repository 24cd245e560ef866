// The replacement through a backup name and the recovery from an interrupted one (MS-DOS's way),
// on real files: which complete file each interrupted state keeps.
#include "host/backup.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "fixture.h"

namespace {

using fixture::bytes;

const bytes old_file{'o', 'l', 'd'};
const bytes new_file{'n', 'e', 'w'};

struct backup_case {
    std::string name;
    bool set, backup, temp;  // which files stand before the recovery
    bool backup_read_only;   // the backup is read-only
    bool temp_read_only;     // the temporary file is read-only
    std::vector<std::string> after;
    bytes set_after;  // what the set file holds then
};

class Recovery : public testing::TestWithParam<backup_case> {};

TEST_P(Recovery, KeepsOneWholeSetFile)
{
    const backup_case& c = GetParam();
    fixture::temp_dir dir;
    // An interrupted replacement: the set file's new contents are "new", the backup holds "old".
    if (c.set) fixture::write_file(dir / "MAIN.SET", new_file);
    if (c.backup) fixture::write_file(dir / "MAIN._$S", old_file);
    if (c.temp) fixture::write_file(dir / "__temp__._$_", new_file);
    if (c.backup_read_only) fixture::set_mode(dir / "MAIN._$S", 0444);
    if (c.temp_read_only) fixture::set_mode(dir / "__temp__._$_", 0444);
    host::backup::recover(dir / "MAIN.SET", dir / "__temp__._$_");
    EXPECT_EQ(fixture::list_dir(dir.path()), c.after);
    if (!c.set_after.empty()) {
        EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), c.set_after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Recovery,
    testing::Values(
        // Stopped between the two renames: the old set file comes back, the new one goes.
        backup_case{"BetweenTheRenames", false, true, true, false, false, {"MAIN.SET"}, old_file},
        backup_case{"BetweenTheRenamesTempGone", false, true, false, false, false, {"MAIN.SET"}, old_file},
        // Stopped after them: the new set file is in place; the backup goes.
        backup_case{"AfterTheRenames", true, true, false, false, false, {"MAIN.SET"}, new_file},
        // Nothing to recover: a leftover temporary file stays for the next rewrite to truncate.
        backup_case{"NoBackup", true, false, true, false, false, {"MAIN.SET", "__temp__._$_"}, new_file},
        // What is read-only is never removed: a read-only backup stays beside the new set file
        // (and the next replacement is refused), a read-only temporary file beside the old one.
        backup_case{
            "ReadOnlyBackupStays", true, true, false, true, false, {"MAIN.SET", "MAIN._$S"}, new_file},
        backup_case{
            "ReadOnlyTempStays", false, true, true, false, true, {"MAIN.SET", "__temp__._$_"}, old_file}),
    [](const testing::TestParamInfo<backup_case>& info) { return info.param.name; });

TEST(BackupReplace, PutsTheNewFileInPlaceAndLeavesNothingBeside)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", old_file);
    fixture::write_file(dir / "__temp__._$_", new_file);
    EXPECT_TRUE(host::backup::replace(dir / "__temp__._$_", dir / "MAIN.SET"));
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), new_file);
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"MAIN.SET"});
}

TEST(BackupReplace, ALeftoverBackupRefusesTheReplacementAndStays)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", old_file);
    fixture::write_file(dir / "MAIN._$S", bytes{'b'});
    fixture::write_file(dir / "__temp__._$_", new_file);
    EXPECT_FALSE(host::backup::replace(dir / "__temp__._$_", dir / "MAIN.SET"));
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), old_file);
    EXPECT_EQ(fixture::read_file(dir / "MAIN._$S"), bytes{'b'});
}

TEST(BackupReplace, TheBackupNameKeepsTheDirectoryAndTheName)
{
    EXPECT_EQ(vordant::backup_path("C:\\TAB\\MAIN.SET"), "C:\\TAB\\MAIN._$S");
    EXPECT_EQ(vordant::backup_path("main.set"), "main._$S");
    EXPECT_EQ(vordant::backup_path("A:X.SETUP"), "A:X._$S");
    EXPECT_EQ(vordant::backup_path("..\\SETS.D\\NEW.SET"), "..\\SETS.D\\NEW._$S");
}

}  // namespace
