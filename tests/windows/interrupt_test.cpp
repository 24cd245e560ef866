// Windows only: Ctrl-C, Ctrl-Break and the console's close at every moment of a run that changes a
// set file. Each ends the run with status 1 (or, once the set file is replaced, with the run's own),
// the set file old or new, and neither the temporary file nor the lock file left. A kill at every
// moment leaves no lock file either (it goes with its handle), and the next run copes with the
// rest. (The fault harness does the same on POSIX and MS-DOS; it does not run under Wine.)
#include <gtest/gtest.h>

#include <ostream>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

struct interrupt_case {
    std::string name;
    std::vector<driver> before;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::vector<driver>> whole;  // every complete set file the run may leave
};

void PrintTo(const interrupt_case& c, std::ostream* os) { *os << c.name; }

class Interrupt : public testing::TestWithParam<interrupt_case> {};

// The host calls of a clean run of the case, its status, and the number of its first replace.
struct clean_run {
    long calls = 0;
    long first_replace = 0;
    int status = -1;
};

clean_run run_clean(const interrupt_case& c)
{
    clean_run clean;
    fixture::temp_dir logdir;
    fixture::temp_dir d;
    fixture::write_file(d / S, set_of(c.before));
    fixture::run_options opt = fixture::in(d.path(), c.input);
    opt.env = {"VORDANT_CALL_LOG=" + (logdir / "calls")};
    clean.status = fixture::run_program(fixture::faults_program(), c.args, opt).status;
    std::vector<std::string> names = fixture::read_lines(logdir / "calls");
    clean.calls = static_cast<long>(names.size());
    for (long i = 0; i < clean.calls && !clean.first_replace; ++i) {
        std::string& name = names[static_cast<std::size_t>(i)];
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (name == "replace") clean.first_replace = i + 1;
    }
    return clean;
}

bool is_whole(const interrupt_case& c, const bytes& now)
{
    bool whole = false;
    for (const std::vector<driver>& w : c.whole)
        whole = whole || now == set_of(w);
    return whole;
}

TEST_P(Interrupt, AtEveryHostCallLeavesTheSetFileWholeAndNothingBeside)
{
    const interrupt_case& c = GetParam();
    const clean_run clean = run_clean(c);
    ASSERT_GT(clean.calls, 0);
    const int events[] = {2, 15, 1};  // Ctrl-C, Ctrl-Break, close, in turn
    for (long n = 1; n <= clean.calls; ++n) {
        fixture::temp_dir d;
        fixture::write_file(d / S, set_of(c.before));
        fixture::run_options opt = fixture::in(d.path(), c.input);
        const int event = events[n % 3];
        opt.env = {"VORDANT_SIGNAL_AT=" + std::to_string(n), "VORDANT_SIGNAL=" + std::to_string(event)};
        const fixture::result r = fixture::run_program(fixture::faults_program(), c.args, opt);
        const std::string at = "event " + std::to_string(event) + " after call " + std::to_string(n);
        const bytes now = fixture::read_file(d / S);
        const bool ran_on = clean.first_replace && n >= clean.first_replace && r.status == clean.status &&
                            now == set_of(c.whole.back());
        if (!ran_on) {
            EXPECT_EQ(r.status, 1) << at;
        }
        EXPECT_TRUE(is_whole(c, now)) << at;
        EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S}) << at;
    }
}

class Killed : public testing::TestWithParam<interrupt_case> {};

TEST_P(Killed, AtEveryHostCallLeavesNoLockFile)
{
    const interrupt_case& c = GetParam();
    const clean_run clean = run_clean(c);
    ASSERT_GT(clean.calls, 0);
    for (long n = 1; n <= clean.calls; ++n) {
        fixture::temp_dir d;
        fixture::write_file(d / S, set_of(c.before));
        fixture::run_options opt = fixture::in(d.path(), c.input);
        opt.env = {"VORDANT_KILL_AT=" + std::to_string(n)};
        const std::string at = "killed after call " + std::to_string(n);
        EXPECT_EQ(fixture::run_program(fixture::faults_program(), c.args, opt).status, fixture::killed_status)
            << at;
        EXPECT_TRUE(is_whole(c, fixture::read_file(d / S))) << at;
        const std::vector<std::string> left = fixture::list_dir(d.path());
        EXPECT_TRUE(left == std::vector<std::string>{S} || left == (std::vector<std::string>{S, T})) << at;
        // The next run takes what the killed one left, and leaves nothing.
        fixture::run(c.args, fixture::in(d.path(), c.input));
        EXPECT_TRUE(is_whole(c, fixture::read_file(d / S))) << at;
        EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S}) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Interrupt,
    testing::Values(interrupt_case{"Update",
                                   {A(), Q(0x0110), B()},
                                   {S, "/2.01", "/V"},
                                   "",
                                   {{A(), Q(0x0110), B()}, {A(), B(), carried_Q()}}},
                    interrupt_case{"Removal", {A(), Q(0x0120)}, {S, "/D"}, "", {{A(), Q(0x0120)}, {A()}}},
                    interrupt_case{"OtherFamilyReplaced",
                                   {A(), P(0x0200), B()},
                                   {S, "/2.0", "/V"},
                                   "\r",
                                   {{A(), P(0x0200), B()}, {A(), B()}, {A(), B(), carried_Q()}}},
                    interrupt_case{
                        "Delete", {A(), B(), C()}, {"--delete", S, "B"}, "", {{A(), B(), C()}, {A(), C()}}}),
    [](const testing::TestParamInfo<interrupt_case>& info) { return info.param.name; });

// The lock is taken and given up the same way by every change: an update and a deletion show it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Killed,
    testing::Values(interrupt_case{"Update",
                                   {A(), Q(0x0110), B()},
                                   {S, "/2.01", "/V"},
                                   "",
                                   {{A(), Q(0x0110), B()}, {A(), B(), carried_Q()}}},
                    interrupt_case{
                        "Delete", {A(), B(), C()}, {"--delete", S, "B"}, "", {{A(), B(), C()}, {A(), C()}}}),
    [](const testing::TestParamInfo<interrupt_case>& info) { return info.param.name; });

}  // namespace
