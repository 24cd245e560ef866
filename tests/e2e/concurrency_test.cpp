// Runs at the same time on one set file: the result is always one that some serial order gives.
#include <gtest/gtest.h>

#include "fixture.h"
#include "serial_model.h"
#include "sets.h"

namespace {

using namespace sets;

const std::string S = "MAIN.SET";

TEST(Concurrency, RunsAtTheSameTimeMatchASerialOrder)
{
    const std::vector<std::string> runs{"/2.0", "/2.2", "/D", "/2.01", "/2.2", "/D"};
    const bytes initial = set_of({A(), Q(0x0110), B(), C()});
    fixture::serial_model model(S);
    std::set<bytes> finals;
    std::map<std::string, std::set<int>> statuses;
    model.explore(initial, std::multiset<std::string>(runs.begin(), runs.end()), finals, statuses);

    for (int round = 0; round < 25; ++round) {
        fixture::temp_dir dir;
        fixture::write_file(dir / S, initial);
        std::vector<int> pids;
        for (const std::string& sw : runs)
            pids.push_back(fixture::start({S, sw}, fixture::in(dir.path())));
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int status = fixture::finish(pids[i]);
            EXPECT_TRUE(statuses[runs[i]].count(status))
                << runs[i] << " gave " << status << " in round " << round;
        }
        EXPECT_TRUE(finals.count(fixture::read_file(dir / S))) << "round " << round;
        EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{S});
    }
}

}  // namespace
