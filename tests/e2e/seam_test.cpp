// Faults found by failing host calls in turn, kept as regression cases on the test build.
#include <gtest/gtest.h>

#include <algorithm>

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

TEST(Seam, AFailedDirectoryReadIsThatFailureNotADirectoryCutShort)
{
    // A library run whose read of the directory fails names the read and its reason; before, it
    // found the copy empty and named the set file's directory as cut short.
    fixture::temp_dir dir;
    const bytes before = set_of({A(), Q(0x0110), B()});
    fixture::write_file(dir / "MAIN.SET", before);
    const std::vector<std::string> args{"--delete", "MAIN.SET", "B"};
    const std::vector<std::string> calls = calls_of(dir, args);
    fixture::write_file(dir / "MAIN.SET", before);  // the run that logged its calls changed it
    std::size_t reads = 0, directory = 0;
    for (std::size_t i = 0; i < calls.size() && directory == 0; ++i)
        if (calls[i] == "read" && ++reads == 2) directory = i + 1;  // the header, then the directory
    ASSERT_GT(directory, 0u);
    fixture::run_options opt = fixture::in(dir.path());
    opt.env = {"VORDANT_FAIL_AT=" + std::to_string(directory)};
    const fixture::result r = fixture::run_program(fixture::faults_program(), args, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vordant: MAIN.SET: cannot be read: a fault of the test build\n"
              "vordant: nothing was removed from MAIN.SET\n");
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), before);
}

TEST(Seam, ALengthThatCannotBeHadIsThatFailureNotABodyOutsideTheFile)
{
    // The check of a library run needs the set file's length; before, one that could not be had
    // was taken as -1, and the first body was named as lying outside the file.
    fixture::temp_dir dir;
    const bytes before = set_of({A(), Q(0x0110), B()});
    fixture::write_file(dir / "MAIN.SET", before);
    const std::vector<std::string> args{"--delete", "MAIN.SET", "B"};
    const std::vector<std::string> calls = calls_of(dir, args);
    fixture::write_file(dir / "MAIN.SET", before);
    const auto length = std::find(calls.begin(), calls.end(), "length");
    ASSERT_NE(length, calls.end());
    fixture::run_options opt = fixture::in(dir.path());
    opt.env = {"VORDANT_FAIL_AT=" + std::to_string(length - calls.begin() + 1)};
    const fixture::result r = fixture::run_program(fixture::faults_program(), args, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "vordant: MAIN.SET: cannot be read: a fault of the test build\n"
              "vordant: nothing was removed from MAIN.SET\n");
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), before);
}

}  // namespace
