// The manager search, seen through what it leaves: the directory copy, the slot, the version.
#include "setfile/search.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "host/host.h"
#include "setfile/records.h"
#include "sets.h"
#include "text/run_state.h"

namespace {

using namespace vordant;
using namespace sets;

class Search : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        reset_run_state();
        reset_search();
        host::release_locks();
    }
    // Writes the set file and searches it for the operation `rel`.
    std::int16_t search(const bytes& file, std::int16_t rel)
    {
        fixture::write_file(path, file);
        release = rel;
        const std::int16_t r = check_mgr(path);
        close_fdold();
        return r;
    }
    std::string slot(std::size_t i) const { return std::string(hlist.get(i).shortname.data(), 8); }
    fixture::temp_dir dir;
    std::string path = dir / "MAIN.SET";
};

TEST_F(Search, CheckReportsTheFirstManagerAndReadsNoFurther)
{
    EXPECT_EQ(search(set_of({A(), B(), Q(0x0120), P()}), -1), -2);
    EXPECT_EQ(slot(0), "QUILDOR ");
    EXPECT_EQ(oldversion, 0x0120);
    EXPECT_EQ(strver, "1.20");
    EXPECT_EQ(std::string(foundname.data(), 8), "QUILDOR ");
}

TEST_F(Search, CheckWithoutManagerFindsNothing)
{
    EXPECT_EQ(search(set_of({A(), B()}), -1), -1);
    EXPECT_EQ(oldversion, 0);
    EXPECT_EQ(search(set_of({}), -1), -1);
}

TEST_F(Search, RemovalTakesTheManagerOutAndKeepsTheRestInOrder)
{
    EXPECT_EQ(search(set_of({A(), Q(0x0110), B()}), -2), 2);
    EXPECT_EQ(release, -3);
    EXPECT_EQ(slot(0), "A       ");
    EXPECT_EQ(slot(1), "B       ");
    EXPECT_EQ(std::string(foundname.data(), 8), "QUILDOR ");
    EXPECT_EQ(strver, "1.10");
}

TEST_F(Search, RemovalOfBothManagersDescribesTheSecond)
{
    EXPECT_EQ(search(set_of({Q(0x0110), A(), P(0x0200), B()}), -2), 2);
    EXPECT_EQ(release, -3);
    EXPECT_EQ(oldversion, 0x0200);
    EXPECT_EQ(strver, "2.0");
    EXPECT_EQ(std::string(foundname.data(), 8), "PELLDOR ");
    EXPECT_EQ(slot(0), "A       ");
    EXPECT_EQ(slot(1), "B       ");
}

TEST_F(Search, RemovalWithoutManagerKeepsEveryEntry)
{
    EXPECT_EQ(search(set_of({A(), B(), C()}), -2), 3);
    EXPECT_EQ(release, -2);
    EXPECT_EQ(search(set_of({}), -2), 0);
}

TEST_F(Search, UpdateTakesOutItsOwnFamilyAndRecordsTheLastVersion)
{
    EXPECT_EQ(search(set_of({Q(0x0105), A(), Q(0x0110), B()}), 0), 2);
    EXPECT_EQ(oldversion, 0x0110);
    EXPECT_EQ(slot(0), "A       ");
    EXPECT_EQ(slot(1), "B       ");
    EXPECT_EQ(search(set_of({A(), P(0x0150), B()}), 2), 2);
    EXPECT_EQ(oldversion, 0x0150);
}

TEST_F(Search, UpdateRecognisesALowerCaseName)
{
    EXPECT_EQ(search(set_of({A(), Q(0x0110, "quildor"), B()}), 1), 2);
    EXPECT_EQ(oldversion, 0x0110);
    EXPECT_EQ(search(set_of({A(), Q(0x0110, "QuilDor")}), -1), -2);
}

TEST_F(Search, ANameWithANulInPlaceOfTheBlankIsNoManager)
{
    driver q = Q(0x0120);
    q.entry.shortname[7] = '\0';
    EXPECT_EQ(search(set_of({A(), q}), -1), -1);
    EXPECT_EQ(search(set_of({A(), q}), 0), 2);
    EXPECT_EQ(oldversion, 0);
}

TEST_F(Search, UpdateRefusesTheOtherFamilyAtTheRefusedEntry)
{
    EXPECT_EQ(search(set_of({A(), Q(0x0120)}), 2), -3);
    // The QUILDOR entry is taken out before the search stops at PELLDOR.
    EXPECT_EQ(search(set_of({A(), Q(0x0110), B(), P(0x0200), C()}), 0), -3);
    EXPECT_EQ(slot(0), "A       ");
    EXPECT_EQ(slot(1), "B       ");
    EXPECT_EQ(slot(2), "PELLDOR ");
}

TEST_F(Search, UpdateWithoutManagerComparesAgainstZero)
{
    EXPECT_EQ(search(set_of({Q(0x0110)}), -2), 0);
    EXPECT_EQ(oldversion, 0x0110);
    release_hlist();
    EXPECT_EQ(search(set_of({A(), B()}), 0), 2);
    EXPECT_EQ(oldversion, 0);
    EXPECT_EQ(search(set_of({}), 0), 0);
}

TEST_F(Search, TheCopyHasRoomForTheAppendedEntry)
{
    EXPECT_EQ(search(set_of({A(), B()}), 0), 2);
    const LIBRARY_HEADER zero{};
    const LIBRARY_HEADER appended = hlist.get(2);
    EXPECT_EQ(std::memcmp(&appended, &zero, sizeof zero), 0);
}

TEST_F(Search, AFullDirectoryOf818EntriesIsRead)
{
    std::vector<driver> drivers(818, setbuild::make_driver("X", 0, 1));
    drivers[817] = Q(0x0110);
    EXPECT_EQ(search(set_of(drivers), 0), 817);
    EXPECT_EQ(oldversion, 0x0110);
}

}  // namespace
