// The runs that change a set file or write beside it, each failed and stopped at every host call
// by make faults and make faults-dos.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "sets.h"

struct fault_case {
    std::string name;
    std::vector<sets::driver> before;
    std::vector<std::string> args;  // after the set file path
    std::string input;
    std::size_t dyn_length = 0;            // a TBN.DYN of this length when not 0
    std::optional<int> check_status = {};  // the status of the check a failed probe turns into
    // Objects set up around the set file, the names they add below the directory, and the test
    // that they are as they were set up (or, for the set file's own link, still a link to it).
    std::function<void(const fixture::temp_dir&)> arrange = nullptr;
    std::vector<std::string> also = {};
    std::function<bool(const fixture::temp_dir&)> intact = nullptr;
    // A long option before the set file, and the driver files (NAME.DRV) beside it.
    std::vector<std::string> leading = {};
    std::vector<sets::driver> drivers = {};
    // The driver files that the run writes beside the set file (--extract).
    std::vector<sets::driver> written = {};
};

// The name of a driver's file: its short name and ".DRV".
inline std::string drv_name(const sets::driver& d)
{
    const std::string n(d.entry.shortname.data(), 8);
    return n.substr(0, n.find(' ')) + ".DRV";
}

// The name under which a driver file is written until it is complete.
inline std::string drv_temp_name(const sets::driver& d)
{
    const std::string n = drv_name(d);
    return n.substr(0, n.size() - 4) + "._$_";
}

// What is wrong with what a run of --extract left in its directory, or "" when nothing is.
// `extra`: the names there that the case did not set up. Each must be the driver file of an
// entry of c.written, whole as `whole` judges it (its header, then its body), or, with
// `leftovers`, the temporary file of one: a run stopped without clean-up cannot remove it, and a
// later run, which takes that name only when nothing stands there, then leaves the driver
// unwritten with status 1. With `complete` every entry must be there, or held up so.
inline std::string extraction_fault(const fault_case& c, const std::vector<std::string>& extra,
                                    bool leftovers, bool complete,
                                    const std::function<bool(const std::string&, const sets::driver&)>& whole)
{
    for (const std::string& name : extra) {
        const auto d = std::find_if(c.written.begin(), c.written.end(), [&](const sets::driver& w) {
            return name == drv_name(w) || (leftovers && name == drv_temp_name(w));
        });
        if (d == c.written.end()) return "left " + name;
        if (name == drv_name(*d) && !whole(name, *d)) return "left a partial or wrong " + name;
    }
    const auto there = [&](const std::string& n) {
        return std::find(extra.begin(), extra.end(), n) != extra.end();
    };
    for (const sets::driver& d : c.written) {
        if (complete && !there(drv_name(d)) && !there(drv_temp_name(d))) return "wrote no " + drv_name(d);
    }
    return "";
}

// The names of `all` (sorted) that are not among `set_up` (sorted).
inline std::vector<std::string> beside(const std::vector<std::string>& all,
                                       const std::vector<std::string>& set_up)
{
    std::vector<std::string> extra;
    std::set_difference(all.begin(), all.end(), set_up.begin(), set_up.end(), std::back_inserter(extra));
    return extra;
}

// The runs that every host shares.
inline std::vector<fault_case> changing_runs()
{
    using namespace sets;
    const auto empty = [] { return setbuild::make_driver("E", 0, 4); };  // a header alone: drvsize 64
    // Runs of bodies back to back that fill the copy's buffer of 64 KB on MS-DOS twice over and
    // end inside it, on both sides of a manager.
    std::vector<driver> runs;
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (i == 4) runs.push_back(Q(0x0120));
        runs.push_back(setbuild::make_driver("L" + std::to_string(i), 40000 + 11 * i, 30 + i));
    }
    return {
        {"update into an empty set", {}, {"/2.0"}, ""},
        {"update into an empty set /V", {}, {"/2.0", "/V"}, ""},
        {"update over an older manager", {A(), Q(0x0110), B()}, {"/2.01"}, ""},
        {"update over an older manager /V", {A(), Q(0x0110), B()}, {"/2.01", "/V"}, ""},
        {"update for 2.2 over an older PELLDOR", {P(0x0150), A()}, {"/2.2"}, ""},
        {"equal version left alone /V", {A(), Q(0x0120)}, {"/2.0", "/V"}, ""},
        {"other family replaced", {A(), P(0x0200), B()}, {"/2.0"}, ""},
        {"other family replaced /V", {A(), P(0x0200), B()}, {"/2.0", "/V"}, "\r"},
        {"QUILDOR replaced by PELLDOR /V", {Q(0x0120), A()}, {"/2.2", "/V"}, "\r"},
        {"removal of one manager", {A(), Q(0x0120), B()}, {"/D"}, ""},
        {"removal of one manager /V", {A(), Q(0x0120), B()}, {"/D", "/V"}, "\r"},
        {"removal of both managers", {Q(0x0120), A(), P(0x0200)}, {"/D"}, ""},
        {"removal of both managers /V", {Q(0x0120), A(), P(0x0200)}, {"/D", "/V"}, "\r\r"},
        {"removal of the only driver", {Q(0x0120)}, {"/D"}, ""},
        {"removal between runs of large bodies", runs, {"/D"}, ""},
        {"update by the probe /V", {A(), Q(0x0110)}, {"/V"}, "", 10500, 11},
        {"check /V", {A(), Q(0x0120)}, {"/C", "/V"}, ""},
        {"--add replacing one and adding two",
         {A(), Q(0x0110), B()},
         {"B.DRV", "C.DRV", "PELLDOR.DRV"},
         "",
         0,
         {},
         nullptr,
         {},
         nullptr,
         {"--add"},
         {setbuild::make_driver("B", 700, 9), C(), P(0x0200)}},
        {"--delete of two names",
         {A(), Q(0x0120), B(), C()},
         {"quildor", "C"},
         "",
         0,
         {},
         nullptr,
         {},
         nullptr,
         {"--delete"}},
        {"--extract of every driver",
         {A(), empty(), Q(0x0120), C()},
         {},
         "",
         0,
         {},
         nullptr,
         {},
         nullptr,
         {"--extract"},
         {},
         {A(), empty(), Q(0x0120), C()}},
        {"--extract of two names",
         {A(), empty(), B(), C()},
         {"e", "B"},
         "",
         0,
         {},
         nullptr,
         {},
         nullptr,
         {"--extract"},
         {},
         {empty(), B()}},
    };
}
