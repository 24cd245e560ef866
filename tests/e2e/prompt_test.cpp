// The confirmation of a removal with /V: Enter goes on, ESC or end of input leave the set file.
#include <gtest/gtest.h>

#include "fixture.h"
#include "sets.h"

namespace {

using namespace sets;
using fixture::in;

// Enter is 0x0D, and on POSIX 0x0A too.
constexpr bool lf_is_enter = !fixture::on_windows && !fixture::on_dos;

// Runs the program on a small set file with scripted input and checks how its question about a
// removal is answered. A table feeds one manager's question different keys; two further tests use
// two managers, where the answers must come in directory order. Each run is judged by its exit
// status and the bytes left in the set file, and in most cases by its exact output.
struct prompt_case {
    std::string name;
    std::string input;
    bool removed;
};

class Prompt : public testing::TestWithParam<prompt_case> {};

TEST_P(Prompt, WaitsForEnterOrEsc)
{
    const prompt_case& c = GetParam();
    fixture::temp_dir dir;
    const bytes file = set_of({A(), Q(0x0120), B()});
    fixture::write_file(dir / "MAIN.SET", file);
    const fixture::result r = fixture::run({"MAIN.SET", "/D", "/V"}, in(dir.path(), c.input));
    // The question shows the name padded to eight characters, the closing message without the
    // padding.
    const std::string asked = banner() + m(32, {"QUILDOR ", "1.20"}) + m(33) + m(35, {"MAIN.SET"}) + m(36);
    if (c.removed) {
        // An exit status of -1 arrives as its low eight bits, 255.
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, asked + m(22, {"QUILDOR", "1.20"}) + m(23, {"MAIN.SET"}));
        EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), set_of({A(), B()}));
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, asked);
        EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), file);
    }
    EXPECT_EQ(fixture::list_dir(dir.path()), std::vector<std::string>{"MAIN.SET"});
}

// Keys other than Enter and ESC are skipped, so "xy q\r" still removes. In "abc\x1b\r" the ESC has
// settled the matter before the Enter is reached. Where a line feed is not Enter, "\n" is skipped
// too and the end of input refuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, Prompt,
    testing::Values(prompt_case{"Enter", "\r", true}, prompt_case{"LineFeed", "\n", lf_is_enter},
                    prompt_case{"OtherKeysFirst", "xy q\r", true}, prompt_case{"Esc", "\x1b", false},
                    prompt_case{"OtherKeysThenEsc", "abc\x1b\r", false}, prompt_case{"EndOfInput", "", false},
                    prompt_case{"OtherKeysThenEndOfInput", "abc", false}),
    [](const testing::TestParamInfo<prompt_case>& info) { return info.param.name; });

TEST(Prompt, AsksOnceForEachManager)
{
    fixture::temp_dir dir;
    fixture::write_file(dir / "MAIN.SET", set_of({Q(0x0120), A(), P(0x0200)}));
    const fixture::result r = fixture::run({"MAIN.SET", "/D", "/V"}, in(dir.path(), "\r\r"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, banner() + m(32, {"QUILDOR ", "1.20"}) + m(33) + m(35, {"MAIN.SET"}) + m(36) +
                         m(32, {"PELLDOR ", "2.0"}) + m(34) + m(35, {"MAIN.SET"}) + m(36) +
                         m(22, {"PELLDOR", "2.0"}) + m(23, {"MAIN.SET"}));
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), set_of({A()}));
}

// The first Enter must not change the file yet: the ESC that follows has to find both managers
// still in it.
TEST(Prompt, EscAtTheSecondManagerLeavesBoth)
{
    fixture::temp_dir dir;
    const bytes file = set_of({Q(0x0120), A(), P(0x0200)});
    fixture::write_file(dir / "MAIN.SET", file);
    const fixture::result r = fixture::run({"MAIN.SET", "/D", "/V"}, in(dir.path(), "\r\x1b"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(fixture::read_file(dir / "MAIN.SET"), file);
}

}  // namespace
