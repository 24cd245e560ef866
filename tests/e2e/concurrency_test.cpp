// Runs at the same time on one set file: the result is always one that some serial order gives.
#include <gtest/gtest.h>

#include "fixture.h"
#include "sets.h"
#include "together.h"

namespace {

using namespace sets;

TEST(Concurrency, RunsAtTheSameTimeMatchASerialOrder)
{
    const fixture::together runs(S, set_of({A(), Q(0x0110), B(), C()}),
                                 {"/2.0", "/2.2", "/D", "/2.01", "/2.2", "/D"});
    for (int round = 0; round < 25; ++round) {
        const fixture::together::outcome o = runs.round();
        for (const std::string& w : o.wrong)
            ADD_FAILURE() << w << " in round " << round;
        EXPECT_TRUE(o.known_final) << "round " << round;
        EXPECT_TRUE(o.clean) << "round " << round;
    }
}

}  // namespace

namespace {

// Two adds that make a new set file at the same moment, typed in two cases: one set file, which
// holds what both added.
void drivers_in(const fixture::temp_dir& dir)
{
    fixture::write_file(dir / "A.DRV", drv_of(A()));
    fixture::write_file(dir / "B.DRV", drv_of(B()));
    for (const char* name : {"A.DRV", "B.DRV"})
        fixture::set_dos_mtime(dir / name, 0x1A21, 0x6000);
}

// The set file of the two adds one after the other, in this order.
bytes serial(const std::string& first, const std::string& second)
{
    fixture::temp_dir dir;
    drivers_in(dir);
    fixture::run({"--add", "NEW.SET", first}, fixture::in(dir.path()));
    fixture::run({"--add", "new.set", second}, fixture::in(dir.path()));
    return fixture::read_file(dir / "NEW.SET");
}

TEST(Concurrency, TwoAddsThatMakeTheSetFileInTwoCasesMakeOne)
{
    const bytes ab = serial("A.DRV", "B.DRV"), ba = serial("B.DRV", "A.DRV");
    for (int round = 0; round < 60; ++round) {
        fixture::temp_dir dir;
        drivers_in(dir);
        const int first = fixture::start({"--add", "NEW.SET", "A.DRV"}, fixture::in(dir.path()));
        const int second = fixture::start({"--add", "new.set", "B.DRV"}, fixture::in(dir.path()));
        EXPECT_EQ(fixture::finish(first), 0);
        EXPECT_EQ(fixture::finish(second), 0);
        std::vector<std::string> sets;
        for (const std::string& n : fixture::list_dir(dir.path()))
            if (n.size() > 4 && (n.ends_with(".SET") || n.ends_with(".set"))) sets.push_back(n);
        ASSERT_EQ(sets.size(), 1u) << "round " << round;
        const bytes made = fixture::read_file(dir / sets[0]);
        EXPECT_TRUE(made == ab || made == ba) << "round " << round;
    }
}

}  // namespace
