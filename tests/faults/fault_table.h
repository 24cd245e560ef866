// The runs that change a set file, each failed and stopped at every host call by make faults and
// make faults-dos.
#pragma once

#include <functional>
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
};

// The name of a driver's file: its short name and ".DRV".
inline std::string drv_name(const sets::driver& d)
{
    const std::string n(d.entry.shortname.data(), 8);
    return n.substr(0, n.find(' ')) + ".DRV";
}

// The runs that every host shares.
inline std::vector<fault_case> changing_runs()
{
    using namespace sets;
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
    };
}
