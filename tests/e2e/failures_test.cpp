// Failures while a set file is changed: each prints its error, and the set file stays as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;

// Each failure is arranged around a small set file, through file modes, a leftover temporary file,
// a file size limit or damaged content, and the program is then run on it. A row of failure_case
// describes one such run, and the Failure fixture checks that it ends with status 1, prints the
// expected errors and leaves the set's bytes unchanged. The tests after the rows cover body
// addresses, the handling and place of the temporary file, and a failing --add. The directory
// listing matters throughout, because it shows whether a temporary file was left behind.
struct failure_case {
    std::string name;
    std::vector<driver> before;
    std::vector<std::string> args;  // after the set file path; /V is added
    // What is typed at the prompt; the rows that reach messages 35 and 36 supply a carriage
    // return.
    std::string input;
    // Runs after the set file is written and may replace or protect it; null when the row needs no
    // preparation.
    std::function<void(const fixture::temp_dir&)> arrange;
    // In bytes, for files the program writes; a negative value means no limit, while 0 would count
    // as one.
    std::int64_t file_size_limit;
    std::string out;  // after the banner
    // The whole directory after the run, in the order list_dir gives; a leftover that the program
    // could not open is still expected here.
    std::vector<std::string> files;
};

class Failure : public testing::TestWithParam<failure_case> {};

TEST_P(Failure, LeavesTheSetFileAsItWas)
{
    const failure_case& c = GetParam();
    if (c.file_size_limit >= 0 && !fixture::can_limit_file_size)
        GTEST_SKIP() << "no file size limit on this host";
    // The row's name decides this skip, so a new row that depends on file modes must have a name
    // beginning with "ReadOnly".
    if (c.name.rfind("ReadOnly", 0) == 0 && !fixture::can_make_read_only)
        GTEST_SKIP() << "no read-only files for these tests";
    fixture::temp_dir dir;
    fixture::write_file(dir / S, set_of(c.before));
    // Calling an empty std::function throws, and rows without preparation hold nullptr.
    if (c.arrange) c.arrange(dir);
    // Read only after arrange has run, since a row may have rewritten the set; the comparison must
    // be with what the program actually found.
    const bytes before = fixture::read_file(dir / S);
    std::vector<std::string> args{S};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("/V");
    fixture::run_options opt = fixture::in(dir.path(), c.input);
    // The limit goes into the options of the run, so the files written above by the test itself
    // are not held to it.
    opt.file_size_limit = c.file_size_limit;
    const fixture::result r = fixture::run(args, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + c.out);
    EXPECT_EQ(fixture::read_file(dir / S), before);
    EXPECT_EQ(fixture::list_dir(dir.path()), c.files);
}

void read_only_set(const fixture::temp_dir& dir) { fixture::set_mode(dir / S, 0444); }
void read_only_leftover(const fixture::temp_dir& dir)
{
    // The content has to be written before the mode is changed, because a file with mode 0444
    // could no longer be opened for writing.
    fixture::write_file(dir / T, std::string(10, 'L'));
    fixture::set_mode(dir / T, 0444);
}

const std::vector<std::string> just_set{S};
// A, Q and B: the directory takes 244 bytes, A's body 300, B's 1000.
constexpr std::int64_t in_first_body = 400;
// This comes to 1564 bytes, 20 more than the 1544 that the directory and the bodies of A and B
// take together. The limit therefore lets those parts through and stops the write of the new
// manager's body.
constexpr std::int64_t before_new_body = 244 + 300 + 1000 - 80 + 100;

// The count of errors 13 tells where a write failed: a limit of 100 falls inside the directory and
// gives one, a limit of 400 falls inside A's body and gives two, and the new body gives one again.
// A read-only set fails with error 14 and leaves no temporary file, but a read-only leftover fails
// with error 2 on its own name and stays. The set holding PELLDOR first reports errors 8 and 9 and
// then goes through the removal prompt, which is why that update needs input.
INSTANTIATE_TEST_SUITE_P(Cases, Failure,
                         testing::Values(failure_case{"ReadOnlySetRemoval",
                                                      {A(), Q(0x0120), B()},
                                                      {"/D"},
                                                      "\r",
                                                      read_only_set,
                                                      -1,
                                                      m(32, {"QUILDOR ", "1.20"}) + m(33) + m(35, {S}) +
                                                          m(36) + e(14) + nodriver,
                                                      just_set},
                                         failure_case{"ReadOnlySetUpdate",
                                                      {A(), Q(0x0110)},
                                                      {"/2.0"},
                                                      "",
                                                      read_only_set,
                                                      -1,
                                                      upd20 + e(14) + nodriver,
                                                      just_set},
                                         failure_case{"ReadOnlySetHoldingPelldor",
                                                      {P(0x0200), A()},
                                                      {"/2.0"},
                                                      "\r",
                                                      read_only_set,
                                                      -1,
                                                      upd20 + e(8) + e(9, {S}) + m(32, {"PELLDOR ", "2.0"}) +
                                                          m(34) + m(35, {S}) + m(36) + e(14) + nodriver,
                                                      just_set},
                                         failure_case{"ReadOnlyLeftoverTemp",
                                                      {A(), Q(0x0110)},
                                                      {"/2.0"},
                                                      "",
                                                      read_only_leftover,
                                                      -1,
                                                      upd20 + e(2, {T}) + nodriver,
                                                      {S, T}},
                                         failure_case{"ReadOnlyLeftoverTempRemoval",
                                                      {A(), Q(0x0110)},
                                                      {"/D"},
                                                      "\r",
                                                      read_only_leftover,
                                                      -1,
                                                      m(32, {"QUILDOR ", "1.10"}) + m(33) + m(35, {S}) +
                                                          m(36) + e(2, {T}) + nodriver,
                                                      {S, T}},
                                         failure_case{"DiskFullInABodyCopy",
                                                      {A(), Q(0x0110), B()},
                                                      {"/2.0"},
                                                      "",
                                                      nullptr,
                                                      in_first_body,
                                                      upd20 + e(13) + e(13) + nodriver,
                                                      just_set},
                                         failure_case{"DiskFullInTheDirectory",
                                                      {A(), Q(0x0110), B()},
                                                      {"/2.0"},
                                                      "",
                                                      nullptr,
                                                      100,
                                                      upd20 + e(13) + nodriver,
                                                      just_set},
                                         failure_case{"DiskFullBeforeTheComparison",
                                                      {A(), Q(0x0120), B()},
                                                      {"/2.0"},
                                                      "",
                                                      nullptr,
                                                      in_first_body,
                                                      upd20 + e(13) + e(13) + nodriver,
                                                      just_set},
                                         failure_case{"DiskFullInTheNewBody",
                                                      {A(), Q(0x0110), B()},
                                                      {"/2.0"},
                                                      "",
                                                      nullptr,
                                                      before_new_body,
                                                      upd20 + e(13) + nodriver,
                                                      just_set},
                                         failure_case{"DiskFullInARemoval",
                                                      {A(), Q(0x0110), B()},
                                                      {"/D"},
                                                      "\r",
                                                      nullptr,
                                                      in_first_body,
                                                      m(32, {"QUILDOR ", "1.10"}) + m(33) + m(35, {S}) +
                                                          m(36) + e(13) + e(13) + nodriver,
                                                      just_set},
                                         failure_case{"BodyPastTheEndOfTheFile",
                                                      {A(), Q(0x0110), B()},
                                                      {"/2.0"},
                                                      "",
                                                      [](const fixture::temp_dir& dir) {
                                                          bytes f = set_of({A(), Q(0x0110), B()});
                                                          // Only the end of the file goes; the directory still
                                                          // describes B's full body, so the set passes the
                                                          // search and fails later, when the body is copied.
                                                          f.resize(f.size() - 10);  // B's body is cut short
                                                          fixture::write_file(dir / S, f);
                                                      },
                                                      -1,
                                                      upd20 + e(13) + e(13) + nodriver,
                                                      just_set}),
                         [](const testing::TestParamInfo<failure_case>& info) { return info.param.name; });

// A plain TEST may share the name Failure with the fixture because the parameterised rows are
// registered under Cases/Failure, a different suite name.
TEST(Failure, BodyAddressOutsideTheFileIsRefused)
{
    // One address lies before the start of the file and the other, 1073741824, far beyond its end.
    for (std::int32_t addr : {-5, 1 << 30}) {
        fixture::temp_dir dir;
        driver a = A();
        bytes f = set_of({a, Q(0x0110)});
        // Overwrites the four-byte body address of the first entry, A: 4 bytes of file header plus
        // 8 bytes into the entry, so offset 12. The manager's own entry stays valid, and the
        // search still finds it.
        std::memcpy(f.data() + 4 + 8, &addr, 4);
        fixture::write_file(dir / S, f);
        const fixture::result r = fixture::run({S, "/2.0", "/V"}, fixture::in(dir.path()));
        EXPECT_EQ(r.status, 1);
        // The two addresses differ in the first error only: 15 for the negative one, 13 for the
        // one past the end. The second error 13 follows in both cases, as it does when a body copy
        // fails for lack of space.
        EXPECT_EQ(r.out, banner() + upd20 + e(addr < 0 ? 15 : 13) + e(13) + nodriver) << addr;
        EXPECT_EQ(fixture::read_file(dir / S), f);
        EXPECT_EQ(fixture::list_dir(dir.path()), just_set);
    }
}

TEST(Failure, WritableLeftoverTempIsTruncated)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / S, set_of({A(), Q(0x0110), B()}));
    // Far longer than the resulting set, which takes 164 bytes of directory and 1300 of bodies. If
    // the old content were overwritten without being truncated, bytes of 0xAB would remain behind
    // the new set and the comparison below would fail.
    fixture::write_file(dir / T, bytes(200000, 0xAB));
    // 255 is the status of a completed removal, so this run must succeed despite the leftover.
    EXPECT_EQ(fixture::run({S, "/D"}, fixture::in(dir.path())).status, 255);
    EXPECT_EQ(fixture::read_file(dir / S), set_of({A(), B()}));
    EXPECT_EQ(fixture::list_dir(dir.path()), just_set);
}

TEST(Failure, TempFileIsMadeInTheSetFilesDirectory)
{
    // A leftover in the current directory does not matter to a set file elsewhere.
    fixture::temp_dir dir;
    fixture::make_dir(dir / "sub");
    fixture::write_file(dir / "sub/MAIN.SET", set_of({A(), Q(0x0110)}));
    // Puts the read-only file in the run's current directory, not in sub. A program that made its
    // temporary file there would fail as in the ReadOnlyLeftoverTemp row, so status 0 shows that
    // it used the directory of the set.
    read_only_leftover(dir);
    EXPECT_EQ(fixture::run({"sub\\MAIN.SET", "/2.0"}, fixture::in(dir.path())).status, 0);
    EXPECT_EQ(fixture::read_file(dir / "sub/MAIN.SET"), set_of({A(), carried_Q()}));
    EXPECT_EQ(fixture::list_dir(dir / "sub"), just_set);
}

}  // namespace

// An add reports differently from the switches above: no banner, nothing on standard output, and
// its messages on standard error.
TEST(Failure, AFileSizeLimitFailsAnAddAsAFullDiskDoes)
{
    if (!fixture::can_limit_file_size) GTEST_SKIP() << "no file size limit on this host";
    fixture::temp_dir dir;
    const bytes before = set_of({A(), B()});
    fixture::write_file(dir / S, before);
    fixture::write_file(dir / "C.DRV", drv_of(C()));
    fixture::run_options opt = fixture::in(dir.path());
    // With C added the directory has three entries and takes 244 bytes, so 400 falls 156 bytes
    // into A's body. The directory fits, and the copying of the old bodies is what fails.
    opt.file_size_limit = in_first_body;
    const fixture::result r = fixture::run({"--add", S, "C.DRV"}, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // On POSIX systems a write beyond the file size limit gives EFBIG only if SIGXFSZ does not end
    // the process first. The exact message and status 1 therefore also show that the program lived
    // to report the error.
    EXPECT_EQ(r.err, "vordant: MAIN.SET: its bodies cannot be copied: " + std::string(std::strerror(EFBIG)) +
                         "\nvordant: nothing was added to MAIN.SET\n");
    EXPECT_EQ(fixture::read_file(dir / S), before);
    // The driver file given to the add is still there, and no temporary file has joined it.
    EXPECT_EQ(fixture::list_dir(dir.path()), (std::vector<std::string>{"C.DRV", S}));
}
