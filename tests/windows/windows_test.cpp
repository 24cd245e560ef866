// Windows only: drive paths, the read-only attribute, CR LF output, and cmd.exe as the client.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;
using fixture::in;

// Turns the slashes that the tests join paths with into the form a Windows user types.
std::string backslashed(std::string p)
{
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

TEST(Windows, DrivePathsWithBackslashes)
{
    fixture::temp_dir dir;
    const std::string full = backslashed(std::filesystem::absolute(dir.path()).string());
    // The drive is cut from the first two characters further down, so a path of any other form
    // ends the test here.
    ASSERT_EQ(full[1], ':');
    fixture::write_file(dir / "MAIN.SET", set_of({A(), Q(0x0110)}));
    // The run starts in a different, empty directory, so the set file can be reached only through
    // its full path.
    fixture::temp_dir elsewhere;
    // Given as "main", without extension and in lower case, the name must still lead to MAIN.SET.
    const fixture::result r = fixture::run({full + "\\main", "/2.0", "/V"}, in(elsewhere.path()));
    EXPECT_EQ(r.status, 0);
    // Only the start of the output is compared. If the output is shorter, substr returns what
    // there is, and the comparison fails without throwing.
    EXPECT_EQ(r.out.substr(0, banner().size() + m(26, {"2.0", "QUILDOR.DRV"}).size()),
              banner() + m(26, {"2.0", "QUILDOR.DRV"}));
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), set_of({A(), carried_Q()}));
    EXPECT_TRUE(fixture::list_dir(elsewhere.path()).empty());
    // The drive alone: the set file in that drive's current directory, here the run's own.
    const std::string drive = full.substr(0, 2);
    // "C:MAIN.SET", with no backslash after the colon, is relative to the current directory of
    // drive C. The status 12 relies on the update above, which left version 1.20 in the file.
    EXPECT_EQ(fixture::run({drive + "MAIN.SET", "/C"}, in(dir.path())).status, 12);
}

// Paths that the ANSI file API cannot take: past MAX_PATH, outside the ANSI code page, with blanks.
struct path_case {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores; the unusual characters belong in the other two fields.
    std::string name;
    std::string dir;      // below the test's directory
    std::string setname;  // the set file's name in it
};

class WindowsPath : public testing::TestWithParam<path_case> {};

// Updates a set file under a difficult path and then checks it in a second run, which must find
// the version that the first one wrote.
TEST_P(WindowsPath, UpdatesAndChecksTheSetFile)
{
    const path_case& c = GetParam();
    fixture::temp_dir dir;
    fixture::make_dir(dir / c.dir);
    // The same string serves to write the file, to name it to the program and to build the
    // expected output, so message 27 must show the path exactly as given.
    const std::string full = backslashed(dir / (c.dir + "/" + c.setname));
    fixture::write_file(full, set_of({A(), Q(0x0110)}));
    const fixture::result r = fixture::run({full, "/2.0", "/V"}, in(dir.path()));
    EXPECT_EQ(r.status, 0) << full.size() << " characters";
    EXPECT_EQ(r.out, banner() + upd20 + m(27, {full}) + m(29) + m(30, {"QUILDOR", "1.20"}) + m(31, {"2.0"}));
    EXPECT_EQ(fixture::read_file(full), set_of({A(), carried_Q()}));
    // The set file alone may remain: a temporary file left in its directory would appear in this
    // list.
    EXPECT_EQ(fixture::list_dir(dir / c.dir), std::vector<std::string>{c.setname});
    EXPECT_EQ(fixture::run({full, "/C"}, in(dir.path())).status, 12);
}

std::string deep_dir()
{
    std::string d = "long";
    // Starts with 4 characters and adds 27 each time: ten rounds give 274, the eleventh 301. The
    // directory alone is then past MAX_PATH (260), while each single name stays far below the
    // limit for one name.
    while (d.size() < 300)
        d += "/directory-with-a-long-name";
    return d;
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsPath,
                         testing::Values(path_case{"PathOf300Characters", deep_dir(), "MAIN.SET"},
                                         path_case{"ChineseName", "\xe8\xa1\xa8\xe6\xa0\xbc",
                                                   "\xe8\xa1\xa8\xe6\xa0\xbc.SET"},
                                         path_case{"SpacesGivenInQuotes", "My Tabulon Sets", "MAIN SET.SET"}),
                         [](const testing::TestParamInfo<path_case>& info) { return info.param.name; });

TEST(Windows, ReadOnlyAttributeRefusesTheReplacement)
{
    fixture::temp_dir dir;
    const bytes before = set_of({A(), Q(0x0120)});
    fixture::write_file(dir / "MAIN.SET", before);
    // Set only after the file is written, since the attribute would refuse that write too.
    ASSERT_TRUE(SetFileAttributesA((dir / "MAIN.SET").c_str(), FILE_ATTRIBUTE_READONLY));
    // The "\r" answers the prompt of message 35; without it the run would not get as far as the
    // replacement.
    const fixture::result r = fixture::run({"MAIN.SET", "/D", "/V"}, in(dir.path(), "\r"));
    EXPECT_EQ(r.status, 1);
    // The refusal comes late: the driver is found and the prompt shown before error 14 reports
    // that the set file could not be renamed.
    EXPECT_EQ(r.out, banner() + m(32, {"QUILDOR ", "1.20"}) + m(33) + m(35, {"MAIN.SET"}) + m(36) + e(14) +
                         m(25, {"MAIN.SET"}));
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), before);
    // The failed run must also take its temporary file away.
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"MAIN.SET"});
}

// A symbolic link, where this Windows lets the run make one.
bool symlink_to(const std::string& link, const std::string& target)
{
    // The flag lets an account without the symbolic link privilege make one when Windows is in
    // developer mode. No directory flag is given, so the target has to be a file.
    return CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
}

bool is_link(const std::string& path)
{
    // This call reports on the link itself and does not follow it. Its failure value has all bits
    // set, so it must be ruled out before the reparse bit is tested.
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A link already stands under the temporary file's name T and points to another file. The run must
// fail to open T, and neither write through the link nor remove it.
TEST(Windows, APlantedTemporaryLinkIsRefusedAndLeftAlone)
{
    fixture::temp_dir dir;
    fixture::make_dir(dir / "other");
    fixture::write_file(dir / "other/keep.txt", std::string("keep"));
    const bytes before = set_of({A(), Q(0x0110)});
    fixture::write_file(dir / S, before);
    if (!symlink_to(backslashed(dir / T), backslashed(dir / "other/keep.txt")) || !is_link(dir / T))
        GTEST_SKIP() << "no symbolic links on this Windows";
    const fixture::result r = fixture::run({S, "/2.0", "/V"}, in(dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + upd20 + e(2, {T}) + nodriver);
    EXPECT_EQ(fixture::read_file(dir / S), before);
    // The file behind the link shows whether anything was written through it.
    EXPECT_EQ(fixture::read_file(dir / "other/keep.txt"), (bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(is_link(dir / T));
}

// The link must stay a link: replacing S itself would put a plain file in its place and leave the
// real set file old.
TEST(Windows, ASetFileReachedThroughALinkIsReplacedBesideItsTarget)
{
    fixture::temp_dir dir;
    fixture::make_dir(dir / "real");
    fixture::write_file(dir / "real/MAIN.SET", set_of({A(), Q(0x0110)}));
    if (!symlink_to(backslashed(dir / S), backslashed(dir / "real/MAIN.SET")) || !is_link(dir / S))
        GTEST_SKIP() << "no symbolic links on this Windows";
    const fixture::result r = fixture::run({S, "/2.0"}, in(dir.path()));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(is_link(dir / S));
    EXPECT_EQ(fixture::read_file(dir / "real/MAIN.SET"), set_of({A(), carried_Q()}));
    // The new file takes the target's place in its own directory, with nothing left beside it.
    EXPECT_EQ(fixture::list_dir(dir / "real"), std::vector<std::string>{S});
}

// A device name is no file: refused at once, as a FIFO or a device is on POSIX, never read.
TEST(Windows, ADeviceIsNoSetFile)
{
    fixture::temp_dir dir;
    for (const std::string set : {"NUL.SET", "CON.SET"}) {
        const fixture::result update = fixture::run({set, "/2.0", "/V"}, in(dir.path()));
        EXPECT_EQ(update.status, 1) << set;
        // The update run reports on standard output, with error 2 and then message 25, and shows
        // the name as it was given.
        EXPECT_EQ(update.out, banner() + upd20 + e(2, {set}) + m(25, {set})) << set;
        const fixture::result list = fixture::run({"--list", set}, in(dir.path()));
        EXPECT_EQ(list.status, 1) << set;
        // The listing keeps standard output empty on failure; its complaint goes to the error
        // stream.
        EXPECT_EQ(list.out, "") << set;
        const std::string head = "vordant: " + set + ": cannot be opened: ";
        // Only the part up to the system's reason is compared, as that wording comes from Windows.
        EXPECT_EQ(list.err.substr(0, head.size()), head) << list.err;
    }
    // Neither run may have made a file under the device's name.
    EXPECT_TRUE(fixture::list_dir(dir.path()).empty());
}

TEST(Windows, OutputLinesEndInCrLf)
{
    fixture::temp_dir dir;
    // Without arguments the run ends with status 1 but still prints text, which is all this test
    // needs.
    const fixture::result r = fixture::run({}, in(dir.path()));
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.raw.empty());
    for (std::size_t i = 0; i < r.raw.size(); ++i) {
        if (r.raw[i] == '\n') {
            // The test of i comes first, so that a newline at the very start is reported and not
            // looked behind.
            ASSERT_TRUE(i > 0 && r.raw[i - 1] == '\r') << "a bare LF at " << i;
        }
    }
    // raw has the bytes as written, out the same text with plain newlines. They may differ by one
    // byte for each line: "a\r\nb\r\n" has 6 bytes, "a\nb\n" has 4 and two newlines.
    EXPECT_EQ(r.out.size() + std::count(r.out.begin(), r.out.end(), '\n'), r.raw.size());
}

// The batch file of the examples, run by cmd.exe.
struct batch_case {
    std::string name;
    std::vector<driver> before;
    // The one switch passed to the batch file after the set file's name.
    std::string sw;
    // The word the batch file must print after "branch: ". The value "notrun" also tells the test
    // not to put a program in place.
    std::string branch;
    // The drivers expected afterwards; with no value, a set file that exists must still have its
    // old bytes.
    std::optional<std::vector<driver>> after;
    std::string program = {};  // where VORDANT points, below the test's directory: a copy of the
                               // program, or nothing when it names no file; empty: the built program
    bool quoted = false;       // VORDANT holds the path in quotes
};

class Batch : public testing::TestWithParam<batch_case> {};

TEST_P(Batch, BranchesOnTheErrorlevel)
{
    const batch_case& c = GetParam();
    fixture::temp_dir dir;
    // EXAMPLES_DIR must be a string literal, as it is joined to the file name at compile time. The
    // copy lies beside the set file, so both can be named without a path.
    std::filesystem::copy_file(EXAMPLES_DIR "/install.bat", dir / "install.bat");
    const bytes before = set_of(c.before);
    // Skipped only when the case has no drivers before and none expected after, as in
    // FailedUpdate, which runs without a set file.
    if (!c.before.empty() || c.after) fixture::write_file(dir / "MAIN.SET", before);
    fixture::run_options opt = in(dir.path());
    std::string program = backslashed(fixture::program());
    if (!c.program.empty()) {
        program = backslashed(dir / c.program);
        if (c.branch != "notrun") {
            // copy_file makes no directories, so the parent has to exist first.
            fixture::make_dir(std::filesystem::path(dir / c.program).parent_path().string());
            std::filesystem::copy_file(fixture::program(), dir / c.program);
        }
    }
    // The quotes become part of the variable's value, so the batch file has to cope with a path
    // that has them and with one that does not.
    opt.env = {"VORDANT=" + (c.quoted ? "\"" + program + "\"" : program)};
    fixture::result r = fixture::run_program("cmd.exe", {"/c", "install.bat", "MAIN.SET", c.sw}, opt);
    // Wine's cmd.exe on a loaded machine now and then fails to find a program that is there
    // (ERRORLEVEL 9009 before the program ran, so nothing was changed): that case is run once more.
    if (c.branch != "notrun" && r.out.find("branch: notrun ") != std::string::npos)
        r = fixture::run_program("cmd.exe", {"/c", "install.bat", "MAIN.SET", c.sw}, opt);
    // The blank after the word keeps a longer word with the same beginning from matching.
    EXPECT_NE(r.out.find("branch: " + c.branch + " "), std::string::npos) << r.out << r.err;
    if (c.after) {
        EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), set_of(*c.after));
    } else if (fixture::exists(dir / "MAIN.SET")) {
        EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), before);
    }
}

// The checks tell four outcomes apart: QUILDOR at 1.20, PELLDOR at 2.00, a QUILDOR at 1.10, which
// is below its least version, and no manager at all. The three cases with a program path cover
// blanks without quotes, blanks within quotes, and a path that names no file.
INSTANTIATE_TEST_SUITE_P(
    Cases, Batch,
    testing::Values(
        batch_case{"Update", {A(), Q(0x0110)}, "/2.0", "installed", std::vector<driver>{A(), carried_Q()}},
        batch_case{"Removal", {A(), Q(0x0120)}, "/D", "removed", std::vector<driver>{A()}},
        batch_case{"CheckQuildor", {A(), Q(0x0120)}, "/C", "quildor", std::nullopt},
        batch_case{"CheckPelldor", {P(0x0200)}, "/C", "pelldor", std::nullopt},
        batch_case{"CheckOlder", {Q(0x0110)}, "/C", "older", std::nullopt},
        batch_case{"CheckNone", {A()}, "/C", "failed", std::nullopt},
        batch_case{"FailedUpdate", {}, "/2.2", "failed", std::nullopt},
        batch_case{"ProgramPathWithSpaces",
                   {A(), Q(0x0120)},
                   "/C",
                   "quildor",
                   std::nullopt,
                   "Program Files/vordant.exe"},
        batch_case{"ProgramPathWithSpacesInQuotes",
                   {A(), Q(0x0110)},
                   "/2.0",
                   "installed",
                   std::vector<driver>{A(), carried_Q()},
                   "My Tools/vordant.exe",
                   true},
        batch_case{"ProgramNotFound", {A(), Q(0x0120)}, "/D", "notrun", std::nullopt, "nowhere.exe"}),
    [](const testing::TestParamInfo<batch_case>& info) { return info.param.name; });

}  // namespace
