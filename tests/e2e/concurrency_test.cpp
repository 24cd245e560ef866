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
