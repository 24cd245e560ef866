// What runs of the program do one after another: the reference for runs at the same time.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "fixture.h"

namespace fixture {

class serial_model {
public:
    explicit serial_model(std::string set_name) : set_(std::move(set_name)) {}

    // The set file and status that the run with switch `sw` gives, run alone on `state`.
    std::pair<bytes, int> apply(const bytes& state, const std::string& sw)
    {
        const auto key = std::make_pair(state, sw);
        if (auto it = memo_.find(key); it != memo_.end()) return it->second;
        temp_dir dir;
        write_file(dir / set_, state);
        const int status = run({set_, sw}, in(dir.path())).status;
        return memo_[key] = {read_file(dir / set_), status};
    }

    // Every final set file of every serial order of `runs` from `state`, and every status each
    // run gives along the way.
    void explore(const bytes& state, const std::multiset<std::string>& runs, std::set<bytes>& finals,
                 std::map<std::string, std::set<int>>& statuses)
    {
        if (!seen_.insert({state, runs}).second) return;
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
    std::string set_;
    std::map<std::pair<bytes, std::string>, std::pair<bytes, int>> memo_;
    std::set<std::pair<bytes, std::multiset<std::string>>> seen_;
};

}  // namespace fixture
