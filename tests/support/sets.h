// Set files for the tests: a few drivers, the carried managers, and the expected texts.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "images/families.h"
#include "images/images.h"
#include "setbuild.h"
#include "text/print.h"
#include "text/tables.h"

namespace sets {

using setbuild::bytes;
using setbuild::driver;

inline driver A() { return setbuild::make_driver("A", 300, 1); }
inline driver B() { return setbuild::make_driver("B", 1000, 2); }
inline driver C() { return setbuild::make_driver("C", 17, 3); }
inline driver Q(std::uint16_t version = 0x0110, std::string_view name = "QUILDOR")
{
    return setbuild::make_driver(name, 900, 10 + version, version);
}
inline driver P(std::uint16_t version = 0x0150, std::string_view name = "PELLDOR")
{
    return setbuild::make_driver(name, 400, 20 + version, version);
}
// The managers as the update adds them.
inline driver carried_Q()
{
    return setbuild::from_image(vordant::quildor_image.data(), "QUILDOR", 0x12E6, 0x5B94);
}
inline driver carried_P()
{
    return setbuild::from_image(vordant::pelldor_image.data(), "PELLDOR", 0x12E6, 0x5B94);
}

inline bytes set_of(const std::vector<driver>& drivers, const setbuild::layout& how = {})
{
    return setbuild::build_set(drivers, how);
}
// A driver as a driver file holds it: its header, then its body.
inline bytes drv_of(const driver& d)
{
    bytes b(64 + d.body.size());
    std::memcpy(b.data(), &d.entry.dh, 64);
    std::copy(d.body.begin(), d.body.end(), b.begin() + 64);
    return b;
}

// Texts of the tables, filled in.
inline std::string m(int row, std::initializer_list<std::string_view> args = {})
{
    return vordant::fill(vordant::message[static_cast<std::size_t>(row)], args);
}
inline std::string e(int row, std::initializer_list<std::string_view> args = {})
{
    return vordant::fill(vordant::error[static_cast<std::size_t>(row)], args);
}
inline std::string banner() { return m(0) + m(1) + m(2); }
// The banner as MS-DOS and Windows write it, every "\n" as CR LF.
inline std::string banner_crlf()
{
    std::string out;
    for (char c : banner()) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The set file and the temporary file of most tests, and the texts that many of them expect.
inline const std::string S = "MAIN.SET";
inline const std::string T = "__temp__._$_";
// The lock file beside the set file, while a run that changes it holds its lock (POSIX).
inline const std::string L = "__temp__._$L";
inline const std::string upd20 = m(26, {"2.0", "QUILDOR.DRV"});
inline const std::string upd201 = m(26, {"2.01", "QUILDOR.DRV"});
inline const std::string upd22 = m(26, {"2.2", "PELLDOR.DRV"});
inline const std::string nodriver = m(25, {S});

}  // namespace sets
