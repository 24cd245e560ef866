// Runs started together on one set file, judged against every serial order of the same runs.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "serial_model.h"

namespace fixture {

class together {
public:
    together(const std::string& set_name, bytes initial, std::vector<std::string> runs)
        : set_(set_name), initial_(std::move(initial)), runs_(std::move(runs))
    {
        serial_model model(set_);
        model.explore(initial_, std::multiset<std::string>(runs_.begin(), runs_.end()), finals_, statuses_);
    }

    struct outcome {
        std::vector<std::string> wrong;  // "<switch> gave <status>" for each status no serial order gives
        bool known_final = true;         // the set file is one that a serial order leaves
        bool clean = true;               // nothing but the set file is left in the directory
        bool ok() const { return wrong.empty() && known_final && clean; }
    };

    // One round: every run started at once on a fresh copy of the initial set file.
    outcome round() const
    {
        temp_dir dir;
        write_file(dir / set_, initial_);
        std::vector<int> pids;
        for (const std::string& sw : runs_)
            pids.push_back(start({set_, sw}, in(dir.path())));
        outcome o;
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const int status = finish(pids[i]);
            if (!statuses_.at(runs_[i]).count(status))
                o.wrong.push_back(runs_[i] + " gave " + std::to_string(status));
        }
        o.known_final = finals_.count(read_file(dir / set_)) > 0;
        o.clean = list_dir(dir.path()) == std::vector<std::string>{set_};
        return o;
    }

private:
    std::string set_;
    bytes initial_;
    std::vector<std::string> runs_;
    std::set<bytes> finals_;
    std::map<std::string, std::set<int>> statuses_;
};

}  // namespace fixture
