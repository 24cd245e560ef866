// The rules that several runs share, each asked as every run asks it: the short-name rule, the
// manager policy and the rules of an entry's body.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "images/families.h"
#include "setfile/body_place.h"
#include "setfile/driver_file.h"
#include "setfile/manager_policy.h"

namespace {

using namespace vordant;

std::string shown(const std::array<char, 8>& n) { return std::string(n.data(), n.size()); }

// What a name gives as a name of the command line (--extract, --delete) and as a driver file's
// name (--add); "" where it gives no short name.
TEST(ShortName, OneRuleForNamesGivenAndForDriverFiles)
{
    const struct {
        const char* given;
        const char* as_entry_name;
        const char* as_file_name;
    } cases[] = {
        {"MOUSE", "MOUSE   ", "MOUSE   "},
        {"mouse", "mouse   ", "MOUSE   "},     // a name given keeps its case
        {"MoUsE.drv", "", "MOUSE   "},         // a dot: a file's name, no entry's
        {"ABCDEFGH", "ABCDEFGH", "ABCDEFGH"},  // eight characters
        {"ABCDEFGHI", "", ""},                 // nine
        {"ABCDEFGH.DRV", "", "ABCDEFGH"},
        {"ABCDEFGHI.DRV", "", ""},
        {"", "", ""},
        {".DRV", "", ""},                   // no base name
        {"dir/MOUSE.DRV", "", "MOUSE   "},  // a path: its base name
        {"C:\\TAB\\PLOT.DRV", "", "PLOT    "},
        {"C:PLOT", "", "PLOT    "},
        {"A.B.DRV", "", ""},         // a dot within the base name
        {"NO EXT", "NO EXT  ", ""},  // a blank: no MS-DOS name takes it
        {"X*", "X*      ", ""},
        {"!#$%&'()", "!#$%&'()", "!#$%&'()"},  // what MS-DOS names take besides letters
        {"-@^_`{}~", "-@^_`{}~", "-@^_`{}~"},
        {"\xE9t\xE9", "\xE9t\xE9     ", ""},  // a byte past ASCII
        {"QUILDOR", "QUILDOR ", "QUILDOR "},
        {"quildor.drv", "", "QUILDOR "},
        {"dir/", "", ""},
        {"a/b", "", "B       "},
        {"a\\b", "", "B       "},
        {"a:b", "", "B       "},
    };
    for (const auto& c : cases) {
        std::array<char, 8> n{};
        const bool entry = short_name(c.given, short_name_from::entry_name, n);
        EXPECT_EQ(entry ? shown(n) : "", c.as_entry_name) << '"' << c.given << "\" as a name given";
        const bool file = short_name(c.given, short_name_from::file_name, n);
        EXPECT_EQ(file ? shown(n) : "", c.as_file_name) << '"' << c.given << "\" as a driver file";
    }
}

// What each run does with an entry: ordinary, QUILDOR's or PELLDOR's.
TEST(ManagerPolicy, WhatEachRunDoesWithEachEntry)
{
    using v = manager_verdict;
    const manager_family* const entries[] = {nullptr, &quildor, &pelldor};
    const struct {
        run_kind run;
        const manager_family* family;
        v ordinary, a_quildor, a_pelldor;
    } cases[] = {
        {run_kind::check, nullptr, v::keep, v::report, v::report},
        {run_kind::removal, nullptr, v::keep, v::take_out, v::take_out},
        {run_kind::update, &quildor, v::keep, v::take_out, v::refuse},
        {run_kind::update, &pelldor, v::keep, v::refuse, v::take_out},
        {run_kind::add, nullptr, v::keep, v::keep, v::keep},
        {run_kind::add, &quildor, v::keep, v::take_out, v::take_out},
        {run_kind::add, &pelldor, v::keep, v::take_out, v::take_out},
    };
    for (const auto& c : cases) {
        const v want[] = {c.ordinary, c.a_quildor, c.a_pelldor};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(verdict_on(c.run, c.family, entries[k]), want[k])
                << "run " << static_cast<int>(c.run) << " of "
                << (c.family ? c.family->shortname : "no family") << ", entry " << k;
    }
}

// The entry's name is read through the family table: in any case of its letters, over all 8.
TEST(ManagerPolicy, AnEntryIsAManagerByItsNameInTheFamilyTable)
{
    const auto name = [](const char(&s)[9]) {
        std::array<char, 8> n{};
        for (int i = 0; i < 8; ++i)
            n[static_cast<std::size_t>(i)] = s[i];
        return n;
    };
    EXPECT_EQ(verdict_on(run_kind::update, &quildor, name("quildor ")), manager_verdict::take_out);
    EXPECT_EQ(verdict_on(run_kind::update, &quildor, name("PellDor ")), manager_verdict::refuse);
    EXPECT_EQ(verdict_on(run_kind::update, &quildor, name("QUILDORS")), manager_verdict::keep);
    EXPECT_EQ(verdict_on(run_kind::check, nullptr, name("PELLDOR ")), manager_verdict::report);
}

// The entry that a check reports, as --list and the C interface mark it: the first manager of
// either family, and no other after it.
TEST(ManagerPolicy, TheEntryThatACheckReportsIsTheFirstManagerAlone)
{
    const manager_family* const o = nullptr;
    const struct {
        std::vector<const manager_family*> entries;
        std::vector<bool> want;
    } cases[] = {
        {{}, {}},
        {{o, o}, {false, false}},
        {{o, &quildor, &pelldor, &quildor}, {false, true, false, false}},
        {{&pelldor, o, &quildor}, {true, false, false}},
    };
    for (const auto& c : cases) {
        check_report mark;
        std::vector<bool> got;
        for (const manager_family* f : c.entries)
            got.push_back(mark.reported(f));
        EXPECT_EQ(got, c.want) << c.entries.size() << " entries";
    }
}

// The findings of one entry's body, as the listing gives them all and the extraction refuses a
// driver on the first.
TEST(BodyPlace, TheFindingsOfAnEntrysBodyInTheirOrder)
{
    const auto entry = [](std::int32_t drvaddr, std::uint16_t drvsize) {
        LIBRARY_HEADER e{};
        e.drvaddr = drvaddr;
        e.dh.drvsize = drvsize;
        return e;
    };
    const std::int64_t big = std::int64_t{3} << 30;  // a file larger than a body may reach
    const struct {
        LIBRARY_HEADER e;
        std::int64_t length;
        std::vector<finding> want;
    } cases[] = {
        {entry(100, 164), 200, {}},                                           // ends at the end
        {entry(100, 165), 200, {finding::body_outside(3, 100, 201, false)}},  // one byte past
        {entry(100, 64), 50, {}},                                             // no body: nowhere
        {entry(-5, 164), 1000, {finding::negative_addr(3, -5)}},              // not placed
        {entry(-5, 10), 1000, {finding::negative_addr(3, -5), finding::small_drvsize(3, 10, 65482)}},
        {entry(100, 10),
         1000,
         {finding::small_drvsize(3, 10, 65482), finding::body_outside(3, 100, 65582, false)}},
        {entry(100, 10), 70000, {finding::small_drvsize(3, 10, 65482)}},
        // A body of 192 bytes that ends at 2^31 - 1, and one that ends a byte past it.
        {entry(0x7FFFFF3F, 0x100), big, {}},
        {entry(0x7FFFFF40, 0x100), big, {finding::body_outside(3, 0x7FFFFF40, 0x80000000, true)}},
        {entry(0x7FFFFF40, 0x100), 0x7FFFFF50, {finding::body_outside(3, 0x7FFFFF40, 0x80000000, false)}},
    };
    for (const auto& c : cases) {
        const body_findings got = body_findings_of(c.e, 3, c.length);
        ASSERT_EQ(static_cast<std::size_t>(got.count), c.want.size())
            << "drvaddr " << c.e.drvaddr << ", drvsize " << c.e.dh.drvsize << ", length " << c.length;
        for (std::size_t k = 0; k < c.want.size(); ++k)
            EXPECT_TRUE(got.found[k] == c.want[k])
                << "drvaddr " << c.e.drvaddr << ", drvsize " << c.e.dh.drvsize << ", finding " << k;
    }
}

}  // namespace
