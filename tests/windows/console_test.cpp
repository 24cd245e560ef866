// Windows only: what a console shows is the program's text in any script, whatever the console's
// code page; a file or a pipe gets the bytes (UTF-8, CR LF), as the other tests hold them.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"
#include "host/console_text.h"
#include "sets.h"

namespace {

using namespace sets;

// One conversion: UTF-8 bytes going in and the exact UTF-16 units that must come out.
struct text_case {
    std::string name;
    std::string text;
    std::wstring units;
};

TEST(ConsoleText, IsTheTextInUtf16WithCrLfLineEnds)
{
    // The cases cover one, three and four byte sequences. The last plane case gives two units:
    // 0x1F600 less 0x10000 is 0xF600, whose upper ten bits make d83d and lower ten bits de00. In
    // the cut sequence the two stray bytes give a single U+FFFD, and the line end after them must
    // survive.
    const text_case cases[] = {
        {"nothing", "", L""},
        {"line ends", "\n\nA\n", L"\r\n\r\nA\r\n"},
        {"a name outside the code pages", "\xe8\xa1\xa8\xe6\xa0\xbc.SET\n", L"\u8868\u683c.SET\r\n"},
        {"a reason in Cyrillic", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb", L"\u0424\u0430\u0439\u043b"},
        {"a character past the first plane", "\xf0\x9f\x98\x80\n", L"\xd83d\xde00\r\n"},
        {"a sequence cut short", "A\xe8\xa1\n", L"A\ufffd\r\n"},
    };
    for (const text_case& c : cases)
        EXPECT_EQ(host::sys::console_text(c.text), c.units) << c.name;
}

TEST(ConsoleText, PiecesHoldEverySurrogatePairWhole)
{
    // Two units that make one character. The texts place such pairs at even and odd offsets, so
    // that a piece limit falls inside a pair for some sizes.
    const std::wstring pair = L"\xd83d\xde00";
    const std::wstring texts[] = {pair + pair + pair, L"a" + pair + L"bc" + pair + pair + L"d", L"abcdefg"};
    for (const std::wstring& text : texts) {
        // Two is the least usable size: a piece of one unit could neither hold a pair nor leave it
        // whole.
        for (std::size_t most = 2; most <= 5; ++most) {
            std::wstring joined;
            for (std::size_t from = 0; from < text.size();) {
                // With three pairs and at most 3 units, a piece from 0 may not end at 3, since
                // unit 2 opens the second pair. It ends at 2, and the next ones at 4 and 6.
                const std::size_t end = host::sys::console_piece_end(text, from, most);
                // This must stop the test: a piece of no length would leave from where it is and
                // the loop would never end.
                ASSERT_GT(end, from);
                ASSERT_LE(end - from, most);
                // The last unit of a piece may not be a high surrogate (d800 to dbff) while more
                // text follows, as its other half would go out in the next piece.
                EXPECT_FALSE(end < text.size() && text[end - 1] >= 0xd800 && text[end - 1] <= 0xdbff)
                    << "a pair cut at " << end << ", pieces of " << most;
                joined.append(text, from, end - from);
                from = end;
            }
            // Nothing may be lost or repeated between the pieces.
            EXPECT_EQ(joined, text) << "pieces of " << most;
        }
    }
}

// Needed for the program path given to cmd.exe, which takes a forward slash in a command as the
// start of a switch.
std::string backslashed(std::string p)
{
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// The set file's name: characters that no console code page has.
const std::string N = "\xe8\xa1\xa8\xe6\xa0\xbc.SET";

struct console_case {
    std::string name;
    std::vector<driver> before;  // the set file N; none when empty
    std::vector<std::string> args;
    // Typed at the console during the run; "\r" is the ENTER that confirms a removal.
    std::string keys;
    // The exit status: 12 is version 1.20 multiplied by ten, and 255 is the -1 of a deletion seen
    // as one byte.
    int status;
    // Written with its tabs; the test expands them before it compares.
    std::string shown;
    bool through_cmd = false;  // cmd.exe runs it with "> CON": a console handle opened for writing alone
};

void PrintTo(const console_case& c, std::ostream* os) { *os << c.name; }

// A console keeps no tabs: it shows each as blanks to the next eighth column.
std::string tabs_expanded(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\t') {
            // When there is no newline yet, rfind gives npos, and adding 1 wraps it to 0.
            const std::size_t line = out.rfind('\n') + 1;  // 0 on the first line
            // Adds 1 to 8 blanks: a tab at column 3 gives 5, one at column 0 or 8 gives 8. Columns
            // are counted in bytes, so text before a tab on the same line must be plain ASCII.
            out.append(8 - (out.size() - line) % 8, ' ');
        } else {
            out += c;
        }
    }
    return out;
}

class Console : public testing::TestWithParam<console_case> {};

TEST_P(Console, ShowsNamesAndReasonsInAnyScript)
{
    const console_case& c = GetParam();
    fixture::temp_dir dir;
    // The case without drivers leaves the directory empty, so that opening the set file fails.
    if (!c.before.empty()) fixture::write_file(dir / N, set_of(c.before));
    std::string program = fixture::program();
    std::vector<std::string> args = c.args;
    if (c.through_cmd) {
        // The path has to be taken before program is set to cmd.exe below. The command line
        // becomes: cmd.exe /c, the program, its own arguments, then the redirection.
        args.insert(args.begin(), {"/c", backslashed(program)});
        args.push_back(">CON");
        program = "cmd.exe";
    }
    const fixture::console_result r = fixture::run_in_console(program, args, fixture::in(dir.path(), c.keys));
    if (!r.available) GTEST_SKIP() << "no pseudo console on this Windows";
    EXPECT_EQ(r.status, c.status);
    // cmd.exe may say something of its own first (Wine's: "Invalid function.").
    const std::string expected = tabs_expanded(c.shown);
    // Extra text is allowed only with cmd.exe and only in front. The size test also keeps the
    // subtraction below from wrapping when less was shown than expected.
    const bool cmd_said_more = c.through_cmd && r.shown.size() > expected.size();
    EXPECT_EQ(cmd_said_more ? r.shown.substr(r.shown.size() - expected.size()) : r.shown, expected)
        << r.shown;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Console,
    testing::Values(console_case{"Update",
                                 {A(), Q(0x0110)},
                                 {N, "/2.0", "/V"},
                                 "",
                                 0,
                                 banner() + upd20 + m(27, {N}) + m(29) + m(30, {"QUILDOR", "1.20"}) +
                                     m(31, {"2.0"})},
                    console_case{"RemovalAnsweredAtTheConsole",
                                 {A(), Q(0x0120)},
                                 {N, "/D", "/V"},
                                 "\r",
                                 255,
                                 banner() + m(32, {"QUILDOR ", "1.20"}) + m(33) + m(35, {N}) + m(36) +
                                     m(22, {"QUILDOR", "1.20"}) + m(23, {N})},
                    console_case{"FailureWithTheSystemsReason",
                                 {},
                                 {"--list", N},
                                 "",
                                 1,
                                 "vordant: " + N + ": cannot be opened: " + fixture::no_such_file() + "\n"},
                    console_case{"CheckWrittenToCon",
                                 {A(), Q(0x0120)},
                                 {N, "/C", "/V"},
                                 "",
                                 12,
                                 banner() + m(24, {N}) + m(32, {"QUILDOR ", "1.20"}) + m(33),
                                 true}),
    [](const testing::TestParamInfo<console_case>& info) { return info.param.name; });

}  // namespace
