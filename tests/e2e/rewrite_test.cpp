// Layouts of rewritten set files, byte for byte against files built by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;
using fixture::in;

// Builds set files in memory, runs one removal or update on each without /V, and compares the file
// left behind with an expected one byte by byte. Most layouts go through one table, whose cases
// give the file before, the switch, the status and the file after. The tests below it check what
// the table cannot show: fixed offsets inside a fresh file, the name and permission bits of the
// replaced file, and paths outside the current directory.
struct layout_case {
    std::string name;
    bytes before;
    std::string sw;
    int status;
    bytes after;
};

class Rewrite : public testing::TestWithParam<layout_case> {};

TEST_P(Rewrite, PacksTheBodiesInDirectoryOrder)
{
    const layout_case& c = GetParam();
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", c.before);
    // Without /V no question is asked, so a removal goes through although no input is given.
    const fixture::result r = fixture::run({"MAIN.SET", c.sw}, in(dir.path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), c.after);
    // A rewrite must leave no second file beside the set file, whether a temporary one or a
    // backup.
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"MAIN.SET"});
}

// What is left when the last driver goes: four header bytes and no directory. The byte at offset 2
// is the entry count, 0 here and 1 in the one-entry test below.
bytes only_header() { return {0x00, 0x01, 0x00, 0x00}; }

// Gives n drivers with distinct names, X0, X1 and so on. The second argument runs from 0 to 49
// over and over, so that neighbouring bodies differ and 0 comes up among them.
std::vector<driver> many(std::size_t n)
{
    std::vector<driver> d;
    for (std::size_t i = 0; i < n; ++i)
        d.push_back(setbuild::make_driver("X" + std::to_string(i), i % 50, static_cast<std::uint32_t>(i)));
    return d;
}

// Takes the list by value, so the caller's list stays as it was; the added driver becomes the last
// directory entry.
std::vector<driver> plus(std::vector<driver> d, const driver& last)
{
    d.push_back(last);
    return d;
}

const driver empty_body = setbuild::make_driver("EMPTY", 0, 9);

// Drivers of some 60 KB each, L<first> on: runs of them fill the copy's buffer many times over
// (64 KB on MS-DOS, 1 MiB elsewhere), and end inside it.
std::vector<driver> large(std::size_t n, std::size_t first = 0)
{
    std::vector<driver> d;
    for (std::size_t i = first; i < first + n; ++i)
        d.push_back(
            setbuild::make_driver("L" + std::to_string(i), 60000 + 37 * i, static_cast<std::uint32_t>(i)));
    return d;
}

std::vector<driver> operator+(std::vector<driver> a, const std::vector<driver>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rewrite,
    testing::Values(
        layout_case{"RemoveTheOnlyDriver", set_of({Q(0x0120)}), "/D", 255, only_header()},
        layout_case{"RemoveBetweenAAndB", set_of({A(), Q(0x0120), B()}), "/D", 255, set_of({A(), B()})},
        layout_case{"RemoveBothManagers", set_of({Q(0x0120), A(), P(0x0200), B()}), "/D", 255,
                    set_of({A(), B()})},
        layout_case{"RemoveLowerCaseName", set_of({A(), P(0x0200, "pelldor")}), "/D", 255, set_of({A()})},
        layout_case{"UpdateAnEmptySet", set_of({}), "/2.0", 0, set_of({carried_Q()})},
        layout_case{"UpdateOlderQuildor", set_of({A(), Q(0x0110), B()}), "/2.01", 0,
                    set_of({A(), B(), carried_Q()})},
        layout_case{"UpdateOnlyOlderQuildor", set_of({Q(0x0110)}), "/2.0", 0, set_of({carried_Q()})},
        layout_case{"UpdateForRelease22", set_of({A(), B()}), "/2.2", 0, set_of({A(), B(), carried_P()})},
        layout_case{"UpdateReplacesPelldorForRelease22", set_of({P(0x0150), A()}), "/2.2", 0,
                    set_of({A(), carried_P()})},
        layout_case{"OutOfOrderWithGaps", set_of({A(), B(), C(), Q(0x0120)}, {{3, 1, 0, 2}, 7}), "/D", 255,
                    set_of({A(), B(), C()})},
        layout_case{"OutOfOrderUpdate", set_of({A(), Q(0x0110), B()}, {{2, 1, 0}, 3}), "/2.0", 0,
                    set_of({A(), B(), carried_Q()})},
        layout_case{"EmptyBodyIsCopiedAsNothing", set_of({A(), empty_body, Q(0x0120), B()}), "/D", 255,
                    set_of({A(), empty_body, B()})},
        layout_case{"TwoQuildorEntriesBecomeOne", set_of({Q(0x0130), A(), Q(0x0110)}), "/2.0", 0,
                    set_of({A(), carried_Q()})},
        layout_case{"PelldorReplacedByQuildor", set_of({A(), P(0x0200)}), "/2.0", 0,
                    set_of({A(), carried_Q()})},
        layout_case{"QuildorReplacedByPelldor", set_of({Q(0x0120), A()}), "/2.2", 0,
                    set_of({A(), carried_P()})},
        layout_case{"Directory818Entries", set_of(plus(many(817), Q(0x0110))), "/2.0", 0,
                    set_of(plus(many(817), carried_Q()))},
        layout_case{"Directory818EntriesRemoval", set_of(plus(many(817), Q(0x0110))), "/D", 255,
                    set_of(many(817))},
        // Runs of bodies back to back, longer than the buffer, on both sides of the manager.
        layout_case{"RunsLongerThanTheBuffer", set_of(plus(large(20), Q(0x0120)) + large(3, 20)), "/D", 255,
                    set_of(large(23))},
        layout_case{"UpdateAfterRunsLongerThanTheBuffer", set_of(plus(large(20), Q(0x0110)) + large(3, 20)),
                    "/2.0", 0, set_of(large(23) + std::vector<driver>{carried_Q()})},
        // The bodies of L0 and L1, and of L3 and L4, lie back to back; L2, L5 and the manager's
        // elsewhere.
        layout_case{"RunsBrokenAndOutOfOrder",
                    set_of(plus(large(3), Q(0x0120)) + large(3, 3), {{4, 5, 0, 1, 6, 2, 3}, 0}), "/D", 255,
                    set_of(large(6))}),
    [](const testing::TestParamInfo<layout_case>& info) { return info.param.name; });

TEST(Rewrite, EmptySetGetsOneEntryAtOffset4AndTheBodyAt84)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", set_of({}));
    ASSERT_EQ(fixture::run({"MAIN.SET", "/2.0"}, in(dir.path())).status, 0);
    const bytes file = fixture::read_file(dir / "MAIN.SET");
    // Header 4, one entry of 80, then the body. The test stops here on a wrong size, since the
    // lines below index into the file.
    ASSERT_EQ(file.size(), 84u + 22026u);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(std::string(file.begin() + 4, file.begin() + 12), "QUILDOR ");
    EXPECT_EQ(file[12], 84);  // drvaddr
    // Two-byte fields are stored low byte first.
    EXPECT_EQ(file[16] | file[17] << 8, 0x12E6);
    EXPECT_EQ(file[18] | file[19] << 8, 0x5B94);
    // The first 64 bytes of the driver image live in the directory entry, at offsets 20 to 83; the
    // body holds the image from byte 64 on, so neither part repeats the other.
    EXPECT_TRUE(std::equal(file.begin() + 20, file.begin() + 84, vordant::quildor_image.begin()));
    EXPECT_TRUE(std::equal(file.begin() + 84, file.end(), vordant::quildor_image.begin() + 64));
}

TEST(Rewrite, ReplacesTheFileFoundUnderAnotherCase)
{
    fixture::temp_dir dir;
    fixture::make_dir(dir / "tab");
    fixture::write_file(dir / "tab/main.set", set_of({A(), Q(0x0110)}));
    EXPECT_EQ(fixture::run({"TAB\\MAIN.SET", "/2.0"}, in(dir.path())).status, 0);
    // MS-DOS removes the set file and renames the new one to the name as typed, which DOSBox
    // gives to the host in upper case; every other host replaces the file it found.
    const std::string name = fixture::on_dos ? "MAIN.SET" : "main.set";
    EXPECT_EQ(fixture::read_file(dir / ("tab/" + name)), set_of({A(), carried_Q()}));
    EXPECT_EQ(fixture::list_dir(dir / "tab"), std::vector<std::string>{name});
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"tab"});
}

// A change of a set file found under another case reads its directory once, under the lock: the
// directory read through getdents64 (twice: the names, then the end), and "/" once more for a
// switch that could name a path there. A look-up before the lock as well would make six.
TEST(Rewrite, ReadsTheSetFilesDirectoryOnceUnderTheLock)
{
    if (fixture::on_dos || fixture::on_windows) GTEST_SKIP() << "strace is POSIX's";
    if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "no strace (make check installs it)";
    struct traced_case {
        std::vector<std::string> args;
        int status;
        bytes after;
    };
    const traced_case cases[] = {
        {{"MAIN.SET", "/2.0"}, 0, set_of({A(), carried_Q()})},
        {{"MAIN.SET", "/D"}, 255, set_of({A()})},
        {{"--delete", "MAIN.SET", "A"}, 0, set_of({Q(0x0110)})},
        {{"--add", "MAIN.SET", "C.DRV"}, 0, {}},  // C's entry has the file's date: not compared
    };
    for (const traced_case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        fixture::temp_dir dir, log;
        fixture::write_file(dir / "main.set", set_of({A(), Q(0x0110)}));
        fixture::write_file(dir / "C.DRV", drv_of(C()));
        fixture::run_options traced = in(dir.path());
        traced.env = {"ASAN_OPTIONS=detect_leaks=0"};  // a sanitizer's leak check cannot run under a tracer
        std::vector<std::string> args = {
            "-qq", "-o", log / "calls", "-e", "trace=getdents64", "--", fixture::program()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const fixture::result r = fixture::run_program("/usr/bin/strace", args, traced);
        EXPECT_EQ(r.status, c.status);
        if (!c.after.empty()) {
            EXPECT_EQ(fixture::read_file(dir / "main.set"), c.after);
        }
        EXPECT_LE(fixture::read_lines(log / "calls").size(), 4u);
    }
}

#ifndef _WIN32
TEST(Rewrite, KeepsThePermissionBitsOfTheSetFile)
{
    if (fixture::on_dos) GTEST_SKIP() << "MS-DOS files have no permission bits";
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", set_of({A(), Q(0x0110)}));
    fixture::set_mode(dir / "MAIN.SET", 0640);
    ASSERT_EQ(fixture::run({"MAIN.SET", "/D"}, in(dir.path())).status, 255);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "MAIN.SET").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#endif

TEST(Rewrite, WorksInTheCurrentDirectoryAndWithAbsolutePaths)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", set_of({A(), Q(0x0110)}));
    EXPECT_EQ(fixture::run({dir / "MAIN.SET", "/2.0"}).status, 0);
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), set_of({A(), carried_Q()}));
    fixture::temp_dir elsewhere;
    // Run from another directory, the program must do its work beside the set file: the listing
    // below shows that nothing stays behind in the current one. This removal takes out the manager
    // that the update above put in.
    EXPECT_EQ(fixture::run({dir / "MAIN.SET", "/D"}, in(elsewhere.path())).status, 255);
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), set_of({A()}));
    EXPECT_TRUE(fixture::list_dir(elsewhere.path()).empty());
}

}  // namespace
