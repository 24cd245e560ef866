// --extract in batches: every driver written whatever the batches it falls in, the lines in the
// order of the directory, and flushes that do not grow with the drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

// `count` drivers named D0, D1, ..., each with a body of its own.
std::vector<driver> drivers(std::size_t count, std::size_t body = 40)
{
    std::vector<driver> all;
    for (std::size_t i = 0; i < count; ++i)
        all.push_back(
            setbuild::make_driver("D" + std::to_string(i), body + i % 7, static_cast<std::uint32_t>(i + 1)));
    return all;
}

std::string file_of(const driver& d)
{
    const std::string n(d.entry.shortname.data(), 8);
    return n.substr(0, n.find(' ')) + ".DRV";
}

std::string line_of(const driver& d)
{
    const std::string n = file_of(d);
    return n + ": " + n.substr(0, n.size() - 4) + ", " + std::to_string(64 + d.body.size()) + " bytes\n";
}

// The lines that name the driver files written, and every one of them byte for byte and dated.
void expect_written(const fixture::temp_dir& dir, const std::vector<driver>& written)
{
    for (const driver& d : written) {
        ASSERT_TRUE(fixture::exists(dir / file_of(d))) << file_of(d);
        EXPECT_EQ(fixture::read_file(dir / file_of(d)), drv_of(d)) << file_of(d);
        if (!fixture::on_dos) {  // DOSBox 0.74 only feigns the call that dates a file
            EXPECT_EQ(fixture::dos_mtime(dir / file_of(d)),
                      (std::pair<std::uint16_t, std::uint16_t>{d.entry.date, d.entry.time}))
                << file_of(d);
        }
    }
}

// Runs that fall in many batches: where a batch's room comes from the descriptors that the limit
// leaves (POSIX), from a limit that leaves one, and from descriptors that the parent left open,
// so that the system has none left before the batch is full. A batch on MS-DOS holds 16 files,
// on Windows 64: every run there falls in batches of its own.
struct batch_case {
    std::string name;
    int open_files_limit;  // -1: as the tests run
    int left_open;         // descriptors 3 and up that the parent leaves open (POSIX)
};

void PrintTo(const batch_case& c, std::ostream* os) { *os << c.name; }

class Batches : public testing::TestWithParam<batch_case> {};

TEST_P(Batches, WriteEveryDriverAndTellItInTurn)
{
    const batch_case& c = GetParam();
    if ((c.open_files_limit >= 0 || c.left_open > 0) && (fixture::on_dos || fixture::on_windows))
        GTEST_SKIP() << "descriptors and their limit are POSIX's";
    // Two entries whose names differ only in case, in one batch and across batches: only the first
    // takes the name.
    std::vector<driver> set = drivers(70);
    set[5] = setbuild::make_driver("MOUSE", 30, 500);
    set[7] = setbuild::make_driver("mouse", 31, 501);
    set[40] = setbuild::make_driver("Mouse", 32, 502);
    fixture::temp_dir dir;
    fixture::write_file(dir / S, set_of(set));
    fixture::run_options opt = fixture::in(dir.path());
    opt.open_files_limit = c.open_files_limit;
    opt.left_open = c.left_open;
    const fixture::result r = fixture::run({"--extract", S}, opt);
    EXPECT_EQ(r.status, 1);
    std::string out;
    std::vector<driver> written;
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i == 7 || i == 40) continue;
        out += line_of(set[i]);
        written.push_back(set[i]);
    }
    EXPECT_EQ(r.out, out);
    if (!fixture::on_dos) {  // DOSBox shows standard error on its console
        EXPECT_EQ(r.err,
                  "vordant: mouse.DRV exists already: mouse not extracted\n"
                  "vordant: Mouse.DRV exists already: Mouse not extracted\n");
    }
    expect_written(dir, written);
    EXPECT_EQ(fixture::list_dir(dir.path()).size(), written.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Extract, Batches,
                         testing::Values(batch_case{"AsTheTestsRun", -1, 0},
                                         batch_case{"OfTheDescriptorsThatALimitLeaves", 48, 0},
                                         batch_case{"OfOneFileWhereTheLimitLeavesNoMore", 20, 0},
                                         batch_case{"WhereTheParentLeftDescriptorsOpen", 64, 40}),
                         [](const testing::TestParamInfo<batch_case>& info) { return info.param.name; });

void put32(bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// An entry that is not written, between drivers that wait in a batch, is told in its place: the
// lines of both streams, as a terminal shows them, keep the order of the directory.
TEST(Batches, AnEntryNotWrittenIsToldInItsPlace)
{
    if (fixture::on_dos || fixture::on_windows) GTEST_SKIP() << "the two streams in one are a POSIX shell's";
    const std::vector<driver> set = drivers(5);
    bytes file = set_of(set);
    put32(file, 4 + 80 * 2 + 8, -3);  // entry 2's drvaddr
    fixture::temp_dir dir;
    fixture::write_file(dir / S, file);
    const fixture::result r =
        fixture::run_program("/bin/sh", {"-c", "exec \"$0\" \"$@\" 2>&1", fixture::program(), "--extract", S},
                             fixture::in(dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, line_of(set[0]) + line_of(set[1]) +
                         "vordant: entry 2: drvaddr -3 is negative: D2 not extracted\n" + line_of(set[3]) +
                         line_of(set[4]));
    expect_written(dir, {set[0], set[1], set[3], set[4]});
}

// The flushes that a run makes, by strace: the same for one driver and for 818.
std::map<std::string, int> flushes(std::size_t count)
{
    fixture::temp_dir dir, log;
    fixture::write_file(dir / S, set_of(drivers(count, 16)));
    fixture::run_options traced = fixture::in(dir.path());
    traced.env = {"ASAN_OPTIONS=detect_leaks=0"};  // a sanitizer's leak check cannot run under a tracer
    const fixture::result r = fixture::run_program(
        "/usr/bin/strace",
        {"-qq", "-o", log / "calls", "-e", "trace=fsync,fdatasync,syncfs,sync,sync_file_range,msync", "--",
         fixture::program(), "--extract", S},
        traced);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fixture::list_dir(dir.path()).size(), count + 1);
    std::map<std::string, int> calls;
    for (const std::string& line : fixture::read_lines(log / "calls"))
        ++calls[line.substr(0, line.find('('))];
    return calls;
}

TEST(Batches, FlushOnceForTheDataAndOnceForTheNames)
{
    if (fixture::on_dos || fixture::on_windows) GTEST_SKIP() << "strace is POSIX's";
    if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "no strace (make check installs it)";
    const std::map<std::string, int> one = flushes(1);
    EXPECT_EQ(one, (std::map<std::string, int>{{"fsync", 1}, {"syncfs", 1}}));
    EXPECT_EQ(flushes(818), one);
}

}  // namespace
