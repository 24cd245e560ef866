// The release probe: where TBN.DYN is sought and which release its length chooses.
#include <gtest/gtest.h>

#include "fixture.h"
#include "front/runs.h"
#include "text/run_state.h"
#include "text/tables.h"

namespace {

using namespace vordant;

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
    command_line cl = complete_setpath(GetParam().setarg);
    cl.dyndir = GetParam().dyndir;
    const dyn_place p = dyn_path(cl);
    EXPECT_EQ(p.path, GetParam().path);
    EXPECT_EQ(p.where1, GetParam().where1);
    EXPECT_EQ(p.where2, GetParam().where2);
}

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
    void SetUp() override { reset_run_state(); }
    void TearDown() override { reset_run_state(); }
    fixture::temp_dir dir;
};

TEST_F(Probe, LengthBandsChooseTheRelease)
{
    struct band {
        std::size_t length;
        std::int16_t release;
        const char* strrel;
    };
    for (const band b : {band{0, 0, "2.0"}, band{10999, 0, "2.0"}, band{11000, 1, "2.01"},
                         band{11499, 1, "2.01"}, band{11500, 2, "2.2"}, band{200000, 2, "2.2"}}) {
        reset_run_state();
        fixture::write_file(dir / "TBN.DYN", std::string(b.length, 'x'));
        command_line cl = complete_setpath(dir / "MAIN.SET");
        std::int16_t rr = -9;
        EXPECT_TRUE(probe(cl, rr)) << b.length;
        EXPECT_EQ(release, b.release) << b.length;
        EXPECT_EQ(rr, b.release) << b.length;
        EXPECT_EQ(std::string(strrel), b.strrel) << b.length;
    }
}

TEST_F(Probe, FindsTbnDynInTheGivenDirectoryAndInAnyCase)
{
    fixture::make_dir(dir / "dyn");
    fixture::write_file(dir / "dyn/tbn.dyn", std::string(12000, 'x'));
    command_line cl = complete_setpath(dir / "MAIN.SET");
    cl.dyndir = dir / "DYN";
    std::int16_t rr = -9;
    EXPECT_TRUE(probe(cl, rr));
    EXPECT_EQ(rr, 2);
}

TEST_F(Probe, MissingOrDirectoryTbnDynLeadsToTheCheck)
{
    command_line cl = complete_setpath(dir / "MAIN.SET");
    std::int16_t rr = -9;
    EXPECT_FALSE(probe(cl, rr));
    EXPECT_EQ(release, 1);
    fixture::make_dir(dir / "TBN.DYN");
    EXPECT_FALSE(probe(cl, rr));
}

}  // namespace
