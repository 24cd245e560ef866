// Faults found by failing host calls in turn, kept as regression cases on the test build.
#include <gtest/gtest.h>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

std::vector<std::string> calls_of(const fixture::temp_dir& dir, const std::vector<std::string>& args)
{
    fixture::temp_dir logdir;
    fixture::run_options opt = fixture::in(dir.path());
    opt.env = {"VORDANT_CALL_LOG=" + (logdir / "calls")};
    fixture::run_program(fixture::faults_program(), args, opt);
    return fixture::read_lines(logdir / "calls");
}

TEST(Seam, FailedSeekBeforeTheFinalDirectoryLeavesTheSetFile)
{
    // Without the test of that seek, the directory went to the end of the new file, and the
    // corrupt file replaced the set file.
    fixture::temp_dir dir;
    const bytes before = set_of({A(), Q(0x0110), B()});
    fixture::write_file(dir / "MAIN.SET", before);
    const std::vector<std::string> args{"MAIN.SET", "/2.0", "/V"};
    const std::vector<std::string> calls = calls_of(dir, args);
    fixture::write_file(dir / "MAIN.SET", before);
    std::size_t seek = 0;
    for (std::size_t i = 0; i < calls.size() && calls[i] != "flush"; ++i)
        if (calls[i] == "seek") seek = i + 1;
    ASSERT_GT(seek, 0u);
    fixture::run_options opt = fixture::in(dir.path());
    opt.env = {"VORDANT_FAIL_AT=" + std::to_string(seek)};
    const fixture::result r = fixture::run_program(fixture::faults_program(), args, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + m(26, {"2.0", "QUILDOR.DRV"}) + e(13) + m(25, {"MAIN.SET"}));
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), before);
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"MAIN.SET"});
}

// A library run whose read of the directory fails, or whose set file's length cannot be had for
// its check, names that failure and its reason. Before, the first found the copy empty and named
// the directory as cut short, and the second took the length as -1 and named the first body as
// lying outside the file.
TEST(Seam, AFailedReadOfTheSetFileIsThatFailureNotAFinding)
{
    struct row {
        const char* call;
        int nth;  // which call of that name fails
    };
    for (const row& c : {row{"read", 2}, row{"length", 1}}) {  // the directory's read after the header's
        fixture::temp_dir dir;
        const bytes before = set_of({A(), Q(0x0110), B()});
        fixture::write_file(dir / "MAIN.SET", before);
        const std::vector<std::string> args{"--delete", "MAIN.SET", "B"};
        const std::vector<std::string> calls = calls_of(dir, args);
        fixture::write_file(dir / "MAIN.SET", before);  // the run that logged its calls changed it
        std::size_t at = 0;                             // the call's number, from 1
        int seen = 0;
        while (at < calls.size() && seen < c.nth)
            if (calls[at++] == c.call) ++seen;
        ASSERT_EQ(seen, c.nth) << c.call;
        fixture::run_options opt = fixture::in(dir.path());
        opt.env = {"VORDANT_FAIL_AT=" + std::to_string(at)};
        const fixture::result r = fixture::run_program(fixture::faults_program(), args, opt);
        EXPECT_EQ(r.status, 1) << c.call;
        EXPECT_EQ(r.err,
                  "vordant: MAIN.SET: cannot be read: a fault of the test build\n"
                  "vordant: nothing was removed from MAIN.SET\n")
            << c.call;
        EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), before) << c.call;
    }
}

}  // namespace
