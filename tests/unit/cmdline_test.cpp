// The command line: set file path completion, switches, run mode and release, check_rel.
#include "front/cmdline.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/utf8.h"
#include "text/tables.h"

namespace {

using namespace vordant;

// One typed path with what is expected of it: setpath is the whole completed path, while drive and
// dir are what a split of the typed text itself yields. The colon belongs to drive and the closing
// separator to dir; an absent part is an empty string.
struct path_case {
    std::string typed;
    std::string setpath;
    std::string drive;
    std::string dir;
};

class SetPath : public testing::TestWithParam<path_case> {};

TEST_P(SetPath, IsCompletedToTheSetExtension)
{
    EXPECT_EQ(complete_setpath(GetParam().typed), GetParam().setpath);
    // The split runs on the typed text, not on the completed one, so drive and dir are checked
    // apart from the completion. It takes the host's own rule for cutting names; the test further
    // down that names split_path<true> and split_path<false> covers both rules on any host.
    const path_parts p = split_path<host::names_are_utf8>(GetParam().typed);
    EXPECT_EQ(p.drive, GetParam().drive);
    EXPECT_EQ(p.dir, GetParam().dir);
}

// 3 + 61 + 61 + 21 = 146 bytes, ending in a separator so that a file name can be appended
// directly. It is defined ahead of the cases because their initializers use it, and within one
// source file such objects are initialized in order of definition.
const std::string deep =
    "C:\\" + std::string(60, 'a') + "\\" + std::string(60, 'b') + "\\" + std::string(20, 'c') + "\\";

// An extension that begins with SET in either case leaves the typed path untouched, even a long
// name: LONGERNAME.SET stays. With another extension or none, the name is cut to 8 and .SET put
// on, so LONGERNAME.X gives LONGERNA.SET. A dot in a directory, as in v1.2, does not start an
// extension. The nine three-byte characters lose only the last, 27 bytes becoming 24. Literals are
// split after some hex escapes because a following letter A to F would be read as part of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetPath,
    testing::Values(path_case{"C:\\TAB\\MAIN", "C:\\TAB\\MAIN.SET", "C:", "\\TAB\\"},
                    path_case{"MAIN.BAK", "MAIN.SET", "", ""}, path_case{"MAIN.", "MAIN.SET", "", ""},
                    path_case{"main.set", "main.set", "", ""}, path_case{"MAIN.SETUP", "MAIN.SETUP", "", ""},
                    path_case{"LONGERNAME.X", "LONGERNA.SET", "", ""},
                    path_case{"LONGERNAME.SET", "LONGERNAME.SET", "", ""},
                    path_case{"D:MAIN", "D:MAIN.SET", "D:", ""},
                    path_case{"tab/sub/main", "tab/sub/main.SET", "", "tab/sub/"},
                    path_case{"/home/u/tab/Main.Set", "/home/u/tab/Main.Set", "", "/home/u/tab/"},
                    path_case{"..\\v1.2\\MAIN", "..\\v1.2\\MAIN.SET", "", "..\\v1.2\\"},
                    path_case{deep + "MAIN.DAT", deep + "MAIN.SET", "C:", deep.substr(2)},
                    // Names are cut after 8 characters, not bytes, and never inside one.
                    path_case{"\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9",
                              "\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9.SET", "", ""},
                    path_case{
                        "tab/\xe8\xa1\xa8\xe6\xa0\xbc\xe8\xa1\xa8\xe6\xa0\xbc\xe8\xa1\xa8\xe6\xa0\xbc\xe8"
                        "\xa1\xa8\xe6\xa0\xbc\xe8\xa1\xa8.DAT",
                        "tab/\xe8\xa1\xa8\xe6\xa0\xbc\xe8\xa1\xa8\xe6\xa0\xbc\xe8\xa1\xa8\xe6\xa0\xbc\xe8"
                        "\xa1\xa8\xe6\xa0\xbc.SET",
                        "", "tab/"},
                    // A name that is no UTF-8 is cut after 8 bytes.
                    path_case{"\xff\xfe"
                              "ABCDEFGHIJ",
                              "\xff\xfe"
                              "ABCDEF.SET",
                              "", ""}));

struct cut_case {
    std::string name;
    std::size_t count;
    // True counts characters as long as the name is valid UTF-8; false counts bytes whatever the
    // name holds.
    bool by_code_point;
    std::string cut;
};

class FirstCharacters : public testing::TestWithParam<cut_case> {};

TEST_P(FirstCharacters, NeverCutsInsideACharacter)
{
    const cut_case& c = GetParam();
    EXPECT_EQ(utf8::first_characters(c.name, c.count, c.by_code_point), c.cut);
}

// The mixed case keeps 1 + 2 + 3 + 4 = 10 bytes for its four characters and drops the z. Malformed
// input falls back to bytes for the whole name: the three surrogate bytes use up three of the
// eight, which leaves room for ABCDE.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstCharacters,
    testing::Values(
        cut_case{"MAINFRAMES", 8, true, "MAINFRAM"}, cut_case{"MAIN", 8, true, "MAIN"},
        // Two-, three- and four-byte characters, and a short tail.
        cut_case{"a\xc3\xa9\xe8\xa1\xa8\xf0\x9f\x98\x80z", 4, true, "a\xc3\xa9\xe8\xa1\xa8\xf0\x9f\x98\x80"},
        cut_case{".\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 4, true, ".\xc3\xa9\xc3\xa9\xc3\xa9"},
        // Where a character is a byte (MS-DOS), bytes are counted.
        cut_case{"\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6", 8, false, "\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4"},
        // Not UTF-8: an overlong form, a surrogate, a lone continuation, a sequence cut short.
        cut_case{"\xc0\xaf"
                 "ABCDEFGH",
                 8, true,
                 "\xc0\xaf"
                 "ABCDEF"},
        cut_case{"\xed\xa0\x80"
                 "ABCDEFGH",
                 8, true,
                 "\xed\xa0\x80"
                 "ABCDE"},
        cut_case{"\x80"
                 "ABCDEFGHI",
                 8, true,
                 "\x80"
                 "ABCDEFG"},
        cut_case{"ABCDEFGHIJ\xe8\xa1", 8, true, "ABCDEFGH"}));

TEST(SetPath, NamesAreCutByTheRuleThatTheHostGives)
{
    // Nine two-byte letters and an extension of four: characters where names are UTF-8, bytes
    // where they are not (MS-DOS).
    const std::string name =
        "C:\\TAB\\\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84."
        "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
    const path_parts by_character = split_path<true>(name);
    EXPECT_EQ(by_character.dir, "\\TAB\\");
    // The directory part ends at offset 7, and the nine letters fill offsets 7 to 24. Eight of
    // them make 16 bytes.
    EXPECT_EQ(by_character.name, name.substr(7, 16));
    // The dot at offset 25 counts towards the extension's limit of four: the dot and three
    // two-byte letters are 7 bytes.
    EXPECT_EQ(by_character.ext, name.substr(25, 7));
    const path_parts by_byte = split_path<false>(name);
    EXPECT_EQ(by_byte.dir, "\\TAB\\");
    EXPECT_EQ(by_byte.name, name.substr(7, 8));
    // Four bytes are the dot, one whole letter and the first byte of the next: counting bytes may
    // split a letter.
    EXPECT_EQ(by_byte.ext, name.substr(25, 4));
}

TEST(SetPath, DeepDirectoryIsKeptWhole)
{
    // Guards the test's own premise: if the path above were shortened, this stops the test instead
    // of letting it pass on an easy input.
    ASSERT_GT(deep.size(), 129u);
    // The X serves as the file name, so everything before it is drive and directory; the 2 taken
    // off is "C:", leaving 144.
    EXPECT_EQ(split_path<host::names_are_utf8>(deep + "X").dir.size(), deep.size() - 2);
}

// The kind of run a command line asks for, and for an update whether a switch gave its release.
struct asked_run {
    run_kind kind;
    // Compared only when kind is update, so the false in CHECK and REMOVAL says nothing about
    // lines such as "/2.2 /C".
    bool release_given;
};

struct line_case {
    std::vector<std::string> args;  // after the set file path
    asked_run run;
    release chosen;
    std::string dyndir;
    bool verbose;
};

class CommandLine : public testing::TestWithParam<line_case> {};

TEST_P(CommandLine, GivesModeReleaseAndDirectory)
{
    std::vector<const char*> argv{"vordant", "MAIN.SET"};
    // The loop variable must be a reference: argv keeps pointers into the parameter's own strings,
    // which outlive the call, whereas a copy would be gone after each turn.
    for (const std::string& a : GetParam().args)
        argv.push_back(a.c_str());
    const command_line cl = read_command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(cl.kind, GetParam().run.kind);
    if (cl.kind == run_kind::update) {
        EXPECT_EQ(cl.release_given, GetParam().run.release_given);
    }
    EXPECT_EQ(cl.chosen, GetParam().chosen);
    EXPECT_EQ(cl.dyndir, GetParam().dyndir);
    EXPECT_EQ(cl.verbose, GetParam().verbose);
}

constexpr asked_run AUTO{run_kind::update, false}, CHECK{run_kind::check, false},
    REMOVAL{run_kind::removal, false}, GIVEN{run_kind::update, true};
constexpr auto R20 = release::r2_0, R201 = release::r2_01, R22 = release::r2_2;

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        line_case{{}, AUTO, R201, "", false}, line_case{{"/V"}, AUTO, R201, "", true},
        line_case{{"/verbose"}, AUTO, R201, "", true}, line_case{{"/c"}, CHECK, R201, "", false},
        line_case{{"/Del"}, REMOVAL, R201, "", false}, line_case{{"/C", "/2.2"}, GIVEN, R22, "", false},
        line_case{{"/2.2", "/C"}, CHECK, R22, "", false}, line_case{{"/2.2", "/D"}, REMOVAL, R22, "", false},
        line_case{{"/2.0", "/2.01"}, GIVEN, R20, "", false},
        line_case{{"/2.01", "/2.0"}, GIVEN, R20, "", false}, line_case{{"/2.01"}, GIVEN, R201, "", false},
        line_case{{"/2.25"}, GIVEN, R22, "", false}, line_case{{"/2.011"}, GIVEN, R201, "", false},
        line_case{{"/2.00"}, GIVEN, R20, "", false}, line_case{{"/2.1"}, CHECK, R201, "", false},
        line_case{{"/X"}, CHECK, R201, "", false}, line_case{{"D:\\TAB"}, AUTO, R201, "D:\\TAB", false},
        line_case{{"D:\\TAB", "E:\\DYN", "/V"}, AUTO, R201, "E:\\DYN", true},
        line_case{{"/Vx", "/2.2"}, GIVEN, R22, "", true},
        line_case{{"/Cnonexistent"}, CHECK, R201, "", false}));

#ifndef _WIN32
// Where "/" is the root, an absolute directory is the TBN.DYN directory, not a switch.
INSTANTIATE_TEST_SUITE_P(AbsoluteDirectories, CommandLine,
                         testing::Values(line_case{{"/opt/tab"}, AUTO, R201, "/opt/tab", false},
                                         line_case{{"/tmp"}, AUTO, R201, "/tmp", false},
                                         line_case{{"/"}, AUTO, R201, "/", false}));
#else
// On Windows an argument that begins with "/" is always a switch.
INSTANTIATE_TEST_SUITE_P(AbsoluteDirectories, CommandLine,
                         testing::Values(line_case{{"/opt/tab"}, CHECK, R201, "", false},
                                         line_case{{"/"}, CHECK, R201, "", false}));
#endif

struct rel_case {
    std::string text;
    bool accepted;
    release chosen;  // from 2.01
};

class CheckRel : public testing::TestWithParam<rel_case> {};

TEST_P(CheckRel, AcceptsTheReleaseSwitches)
{
    // Starts from 2.01 so that a refused text can be seen to leave the caller's release alone.
    release chosen = release::r2_01;
    EXPECT_EQ(check_rel(GetParam().text, chosen), GetParam().accepted);
    EXPECT_EQ(chosen, GetParam().chosen);
}

// Text after a full match is ignored, as in "/2.2x", but "/2.0" must end there or go on with
// another 0: "/2.00x" is accepted, "/2.0x" is not. For "/2.01" and the refused texts the release
// is the same, so only the returned value tells them apart.
INSTANTIATE_TEST_SUITE_P(Cases, CheckRel,
                         testing::Values(rel_case{"/2.2", true, R22}, rel_case{"/2.2x", true, R22},
                                         rel_case{"/2.01", true, R201}, rel_case{"/2.01x", true, R201},
                                         rel_case{"/2.0", true, R20}, rel_case{"/2.00x", true, R20},
                                         rel_case{"/2.02", false, R201}, rel_case{"/2.0x", false, R201},
                                         rel_case{"/2.", false, R201}, rel_case{"/2.1", false, R201},
                                         rel_case{"/2,2", false, R201}, rel_case{"/X", false, R201}));

struct classify_case {
    std::vector<const char*> words;  // after the program's name
    asked kind;
};

class Classify : public testing::TestWithParam<classify_case> {};

TEST_P(Classify, CountsTheArgumentsAndKnowsTheLongOptions)
{
    std::vector<const char*> argv{"vordant"};
    argv.insert(argv.end(), GetParam().words.begin(), GetParam().words.end());
    // Compares the whole asked value, so a row that names only the kind also expects the other
    // members at their defaults.
    EXPECT_EQ(classify(static_cast<int>(argv.size()), argv.data()), GetParam().kind);
}

// A set file takes at most four further words; a fifth gives usage. The help words count only when
// alone: with "/V" after it, "-h" is taken as an ordinary first argument, while "--help" is
// misuse, as is any other two-dash line here that does not fit. Long options must match in full,
// so "--lists" is not "--list". The second member of asked follows "--json", the third
// "--entries".
INSTANTIATE_TEST_SUITE_P(
    Cases, Classify,
    testing::Values(
        classify_case{{}, asked{run_kind::usage}}, classify_case{{"A"}, asked{run_kind::switches}},
        classify_case{{"A", "/V", "/V", "/V", "/V"}, asked{run_kind::switches}},
        classify_case{{"A", "/V", "/V", "/V", "/V", "/V"}, asked{run_kind::usage}},
        classify_case{{"--help"}, asked{run_kind::help}}, classify_case{{"-h"}, asked{run_kind::help}},
        classify_case{{"-?"}, asked{run_kind::help}}, classify_case{{"/?"}, asked{run_kind::help}},
        classify_case{{"-h", "/V"}, asked{run_kind::switches}},
        classify_case{{"--version"}, asked{run_kind::version}},
        classify_case{{"--list", "A"}, asked{run_kind::list}},
        classify_case{{"--list", "--json", "A"}, asked{run_kind::list, true}},
        classify_case{{"--extract", "--entries", "A", "0"}, asked{run_kind::extract, false, true}},
        classify_case{{"--delete", "--entries", "A", "0"}, asked{run_kind::remove, false, true}},
        classify_case{{"--delete", "A", "B"}, asked{run_kind::remove}},
        classify_case{{"--help", "/V"}, asked{run_kind::misuse}},
        classify_case{{"--list"}, asked{run_kind::misuse}},
        classify_case{{"--list", "A", "B"}, asked{run_kind::misuse}},
        classify_case{{"--lists", "A"}, asked{run_kind::misuse}},
        classify_case{{"--"}, asked{run_kind::misuse}}));

}  // namespace
