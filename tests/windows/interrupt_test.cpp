// Windows only: Ctrl-C, Ctrl-Break and the console's close at every moment of a run that changes a
// set file. Each ends the run with status 1 (or, once the set file is replaced, with the run's own),
// the set file old or new, and no temporary file left.
// (The fault harness does the same on POSIX and MS-DOS; it does not run under Wine.)
#include <gtest/gtest.h>

#include <ostream>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

struct interrupt_case {
    std::string name;
    std::vector<driver> before;
    std::vector<std::string> args;  // after the set file path
    std::string input;
    std::vector<std::vector<driver>> whole;  // every complete set file the run may leave
};

void PrintTo(const interrupt_case& c, std::ostream* os) { *os << c.name; }

class Interrupt : public testing::TestWithParam<interrupt_case> {};

TEST_P(Interrupt, AtEveryHostCallLeavesTheSetFileWholeAndNothingBeside)
{
    const interrupt_case& c = GetParam();
    std::vector<std::string> args{S};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The host calls of a clean run.
    fixture::temp_dir logdir;
    long calls = 0, first_replace = 0;
    int clean_status = -1;
    {
        fixture::temp_dir d;
        fixture::write_file(d / S, set_of(c.before));
        fixture::run_options opt = fixture::in(d.path(), c.input);
        opt.env = {"VORDANT_CALL_LOG=" + (logdir / "calls")};
        clean_status = fixture::run_program(fixture::faults_program(), args, opt).status;
        std::vector<std::string> names = fixture::read_lines(logdir / "calls");
        calls = static_cast<long>(names.size());
        for (long i = 0; i < calls && !first_replace; ++i) {
            std::string& name = names[static_cast<std::size_t>(i)];
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (name == "replace") first_replace = i + 1;
        }
    }
    ASSERT_GT(calls, 0);
    const int events[] = {2, 15, 1};  // Ctrl-C, Ctrl-Break, close, in turn
    for (long n = 1; n <= calls; ++n) {
        fixture::temp_dir d;
        fixture::write_file(d / S, set_of(c.before));
        fixture::run_options opt = fixture::in(d.path(), c.input);
        const int event = events[n % 3];
        opt.env = {"VORDANT_SIGNAL_AT=" + std::to_string(n), "VORDANT_SIGNAL=" + std::to_string(event)};
        const fixture::result r = fixture::run_program(fixture::faults_program(), args, opt);
        const std::string at = "event " + std::to_string(event) + " after call " + std::to_string(n);
        const bytes now = fixture::read_file(d / S);
        const bool ran_on =
            first_replace && n >= first_replace && r.status == clean_status && now == set_of(c.whole.back());
        if (!ran_on) {
            EXPECT_EQ(r.status, 1) << at;
        }
        bool whole = false;
        for (const std::vector<driver>& w : c.whole)
            whole = whole || now == set_of(w);
        EXPECT_TRUE(whole) << at;
        EXPECT_EQ(fixture::list_dir(d.path()), std::vector<std::string>{S}) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Interrupt,
    testing::Values(interrupt_case{"Update",
                                   {A(), Q(0x0110), B()},
                                   {"/2.01", "/V"},
                                   "",
                                   {{A(), Q(0x0110), B()}, {A(), B(), carried_Q()}}},
                    interrupt_case{"Removal", {A(), Q(0x0120)}, {"/D"}, "", {{A(), Q(0x0120)}, {A()}}},
                    interrupt_case{"OtherFamilyReplaced",
                                   {A(), P(0x0200), B()},
                                   {"/2.0", "/V"},
                                   "\r",
                                   {{A(), P(0x0200), B()}, {A(), B()}, {A(), B(), carried_Q()}}}),
    [](const testing::TestParamInfo<interrupt_case>& info) { return info.param.name; });

}  // namespace
