// The edit plan over a directory copy: what its one squeezing pass leaves, in order, with the
// origins of the bodies beside the entries.
#include "setfile/plan.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace vordant;
using namespace sets;

class Plan : public testing::Test {
protected:
    // The set file written and opened with room for `room` more entries, and a plan over it.
    void open(const std::vector<driver>& drivers, std::int16_t room)
    {
        fixture::write_file(dir / S, set_of(drivers));
        ASSERT_TRUE(set.open(dir / S, {purpose::check, nullptr, room}));
        at = set.at();
        plan.start();
        ASSERT_TRUE(plan.with_origins());
    }
    // The names of the first n slots of the copy, and their origins.
    std::string names(std::int16_t n) const
    {
        std::string out;
        for (std::int16_t i = 0; i < n; ++i) {
            const LIBRARY_HEADER e = set.directory().get(static_cast<std::size_t>(i));
            out += std::string(e.shortname.data(), e.shortname.data() + 8).substr(0, e.shortname[0] ? 8 : 0);
            out += "/" + std::to_string(plan.origins().get(static_cast<std::size_t>(i))) + " ";
        }
        return out;
    }
    fixture::temp_dir dir;
    places at;
    set_file set;
    directory_plan plan{set};
};

LIBRARY_HEADER entry(std::string_view name) { return setbuild::make_driver(name, 5, 9).entry; }

TEST_F(Plan, CompactKeepsTheOrderAndMovesTheOriginsWithTheEntries)
{
    open({A(), B(), C(), Q()}, 1);
    plan.take_out(1);
    plan.take_out(1);  // twice is once
    plan.put(2, entry("X"), 7);
    ASSERT_TRUE(plan.append(entry("Y"), 8));
    EXPECT_EQ(plan.count(), 5);
    EXPECT_EQ(plan.kept(), 4);
    plan.compact();
    EXPECT_EQ(plan.count(), 4);
    EXPECT_EQ(plan.kept(), 4);
    EXPECT_FALSE(plan.taken_out(1));
    EXPECT_EQ(names(5), "A       /0 X       /7 QUILDOR /0 Y       /8 /0 ");
}

TEST_F(Plan, AFullCopyGivesBackTheSlotsOfWhatWasTakenOut)
{
    // Room for one more: three taken out make room for three new ones besides it.
    open({A(), B(), C()}, 1);
    for (std::int16_t i = 0; i < 3; ++i)
        plan.take_out(i);
    for (const char* n : {"X", "Y", "Z", "W"})
        EXPECT_TRUE(plan.append(entry(n), 1)) << n;
    EXPECT_FALSE(plan.append(entry("V"), 1));
    plan.compact();
    EXPECT_EQ(names(4), "X       /1 Y       /1 Z       /1 W       /1 ");
}

}  // namespace
