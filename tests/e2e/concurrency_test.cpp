// Runs at the same time on one set file: the result is always one that some serial order gives.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

const std::string S = "MAIN.SET";

// What one run does to a set file, found by running it alone on a copy.
class serial_model {
public:
    std::pair<bytes, int> apply(const bytes& state, const std::string& sw)
    {
        const auto key = std::make_pair(state, sw);
        if (auto it = memo_.find(key); it != memo_.end()) return it->second;
        fixture::temp_dir dir;
        fixture::write_file(dir / S, state);
        const int status = fixture::run({S, sw}, fixture::in(dir.path())).status;
        return memo_[key] = {fixture::read_file(dir / S), status};
    }

    // Every final file of every serial order of `runs` from `state`, and the statuses each
    // run gives along the way.
    void explore(const bytes& state, std::multiset<std::string> runs, std::set<bytes>& finals,
                 std::map<std::string, std::set<int>>& statuses)
    {
        if (runs.empty()) {
            finals.insert(state);
            return;
        }
        for (const std::string& sw : std::set<std::string>(runs.begin(), runs.end())) {
            const auto [next, status] = apply(state, sw);
            statuses[sw].insert(status);
            std::multiset<std::string> rest = runs;
            rest.erase(rest.find(sw));
            explore(next, rest, finals, statuses);
        }
    }

private:
    std::map<std::pair<bytes, std::string>, std::pair<bytes, int>> memo_;
};

TEST(Concurrency, RunsAtTheSameTimeMatchASerialOrder)
{
    const std::vector<std::string> runs{"/2.0", "/2.2", "/D", "/2.01", "/2.2", "/D"};
    const bytes initial = set_of({A(), Q(0x0110), B(), C()});
    serial_model model;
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
