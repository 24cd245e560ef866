// The release probe: where TBN.DYN is sought and which release its length chooses.
#include "front/probe.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "text/tables.h"

namespace {

using namespace vordant;

// In each case path is where1, where2 and "TBN.DYN" joined. where1 holds the drive only when the
// directory comes from the set file's path; a given directory goes into where2 whole, drive
// included.
struct place_case {
    std::string setarg;
    std::string dyndir;
    std::string path;
    std::string where1;
    std::string where2;
};

class DynPath : public testing::TestWithParam<place_case> {};

TEST_P(DynPath, IsBuiltFromTheGivenOrTheSetFilesDirectory)
{
    command_line cl;
    // The set path is completed before dyn_path sees it, as in the Probe tests below.
    cl.setpath = complete_setpath(GetParam().setarg);
    cl.dyndir = GetParam().dyndir;
    const dyn_place p = dyn_path(cl);
    EXPECT_EQ(p.path, GetParam().path);
    EXPECT_EQ(p.where1, GetParam().where1);
    EXPECT_EQ(p.where2, GetParam().where2);
}

// A given directory gets a backslash unless it already ends in one; a final slash does not count,
// so "D:/TAB/" becomes "D:/TAB/\". In the set file's path a slash, a backslash or a drive colon
// ends the directory part.
INSTANTIATE_TEST_SUITE_P(
    Cases, DynPath,
    testing::Values(place_case{"C:\\TAB\\MAIN.SET", "D:\\TAB", "D:\\TAB\\TBN.DYN", "", "D:\\TAB\\"},
                    place_case{"C:\\TAB\\MAIN.SET", "D:\\TAB\\", "D:\\TAB\\TBN.DYN", "", "D:\\TAB\\"},
                    place_case{"C:\\TAB\\MAIN.SET", "D:", "D:\\TBN.DYN", "", "D:\\"},
                    place_case{"C:\\TAB\\MAIN.SET", "D:/TAB/", "D:/TAB/\\TBN.DYN", "", "D:/TAB/\\"},
                    place_case{"C:\\TAB\\MAIN.SET", "", "C:\\TAB\\TBN.DYN", "C:", "\\TAB\\"},
                    place_case{"MAIN.SET", "", "TBN.DYN", "", ""},
                    place_case{"tab/main.set", "", "tab/TBN.DYN", "", "tab/"},
                    place_case{"C:MAIN.SET", "", "C:TBN.DYN", "C:", ""},
                    place_case{"MAIN.SET", "/opt/tab", "/opt/tab\\TBN.DYN", "", "/opt/tab\\"}));

class Probe : public testing::Test {
protected:
    // MAIN.SET itself is never written: its path alone tells where to look while dyndir is empty.
    command_line set_in(const std::string& dir)
    {
        command_line cl;
        cl.setpath = complete_setpath(dir + "/MAIN.SET");
        return cl;
    }
    fixture::temp_dir dir;
};

TEST_F(Probe, LengthBandsChooseTheRelease)
{
    struct band {
        std::size_t length;
        release chosen;
    };
    // The lengths sit on both sides of each limit: 10999 and 11000, 11499 and 11500. An empty file
    // still counts as found and gives 2.0.
    for (const band b :
         {band{0, release::r2_0}, band{10999, release::r2_0}, band{11000, release::r2_01},
          band{11499, release::r2_01}, band{11500, release::r2_2}, band{200000, release::r2_2}}) {
        fixture::write_file(dir / "TBN.DYN", std::string(b.length, 'x'));
        release chosen = release::r2_01;
        EXPECT_TRUE(probe(set_in(dir.path()), chosen)) << b.length;
        EXPECT_EQ(chosen, b.chosen) << b.length;
    }
}

TEST_F(Probe, FindsTbnDynInTheGivenDirectoryAndInAnyCase)
{
    fixture::make_dir(dir / "dyn");
    // Directory and file are both asked for in another case than they have on disk. The length
    // 12000 leads to 2.2, which differs from the starting value, so the result must come from this
    // file.
    fixture::write_file(dir / "dyn/tbn.dyn", std::string(12000, 'x'));
    command_line cl = set_in(dir.path());
    cl.dyndir = dir / "DYN";
    release chosen = release::r2_01;
    EXPECT_TRUE(probe(cl, chosen));
    EXPECT_EQ(chosen, release::r2_2);
}

// When probe returns false, the caller's release stays as it was. A directory that bears the name
// is treated like a missing file.
TEST_F(Probe, MissingOrDirectoryTbnDynLeadsToTheCheck)
{
    release chosen = release::r2_01;
    EXPECT_FALSE(probe(set_in(dir.path()), chosen));
    fixture::make_dir(dir / "TBN.DYN");
    EXPECT_FALSE(probe(set_in(dir.path()), chosen));
    EXPECT_EQ(chosen, release::r2_01);
}

}  // namespace
