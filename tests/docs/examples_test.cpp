// The examples of the manual page and the README that show what they print, run as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// One "$ command" of a transcript and the lines that the document says it prints.
struct step {
    std::string command;
    std::string output;
};
using transcript = std::vector<step>;

// The text of a roff line in no-fill mode, for the escapes that the manual page uses.
std::string unescape_roff(const std::string& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
        } else if (line[i + 1] == '-' || line[i + 1] == 'e') {
            out += line[i + 1] == '-' ? '-' : '\\';
            ++i;
        } else if (line[i + 1] == '&') {
            ++i;
        } else if (line.compare(i, 4, "\\(aq") == 0) {
            out += '\'';
            i += 3;
        } else {
            ADD_FAILURE() << "an escape that this test cannot read: " << line;
            out += line[i];
        }
    }
    return out;
}

// Every block of example lines (.EX to .EE in roff, a fenced block in Markdown) whose first
// line is a command "$ ...": the shown transcripts. Blocks of commands alone are no claim.
std::vector<transcript> transcripts(const std::string& path)
{
    const bool roff = path.ends_with(".1");
    std::vector<transcript> found;
    std::vector<std::string> block;
    bool inside = false;
    for (std::string line : fixture::read_lines(path)) {
        const bool fence = roff ? line.starts_with(inside ? ".EE" : ".EX") : line.starts_with("```");
        if (fence) {
            if (inside && !block.empty() && block.front().starts_with("$ ")) {
                transcript t;
                for (const std::string& l : block) {
                    if (l.starts_with("$ ")) {
                        t.push_back({l.substr(2), ""});
                    } else {
                        t.back().output += l + "\n";
                    }
                }
                found.push_back(t);
            }
            block.clear();
            inside = !inside;
        } else if (inside) {
            block.push_back(roff ? unescape_roff(line) : line);
        }
    }
    return found;
}

// Tabs as a terminal shows them, at every eighth column: the documents hold spaces.
std::string expand_tabs(const std::string& text)
{
    std::string out;
    std::size_t column = 0;
    for (char c : text) {
        if (c == '\t') {
            do {
                out += ' ';
            } while (++column % 8 != 0);
        } else {
            out += c;
            column = c == '\n' ? 0 : column + 1;
        }
    }
    return out;
}

// Each transcript of the manual page runs in a directory of its own that holds copies of the
// example set file and its TBN.DYN, and the examples directory as in the source tree, with the
// built program on the PATH.
TEST(ManPageExamples, PrintWhatTheManualShows)
{
    const std::vector<transcript> all = transcripts(std::string(SOURCE_DIR) + "/doc/vordant.1");
    ASSERT_FALSE(all.empty()) << "the manual page shows no example with its output";
    const std::string bin = std::filesystem::path(fixture::program()).parent_path().string();
    for (const transcript& t : all) {
        fixture::temp_dir dir;
        std::filesystem::copy(EXAMPLES_DIR, dir / "examples");
        for (const char* name : {"TABULON.SET", "TBN.DYN"})
            std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/" + name, dir / name);
        fixture::run_options opt = fixture::in(dir.path());
        opt.env = {"PATH=" + bin + ":" + std::getenv("PATH")};
        for (const step& s : t) {
            const fixture::result r = fixture::run_program("/bin/sh", {"-c", "exec 2>&1; " + s.command}, opt);
            EXPECT_EQ(expand_tabs(r.out), s.output) << "doc/vordant.1: $ " << s.command;
        }
    }
}

// The README is followed as a newcomer follows it: every transcript in its order, in one shell,
// from the top of a copy of the source tree (its examples, and build/ holding the program), the
// PATH without the program until the README puts it there. What changes a file, or the shell's
// directory, holds for the blocks after it. Its tests share the one run.
class ReadmeExamples : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const transcript& t : transcripts(std::string(SOURCE_DIR) + "/README.md"))
            steps.insert(steps.end(), t.begin(), t.end());
        tree = std::make_unique<fixture::temp_dir>();
        std::filesystem::copy(EXAMPLES_DIR, *tree / "examples");
        std::filesystem::create_directory_symlink(std::filesystem::path(fixture::program()).parent_path(),
                                                  *tree / "build");
        for (const auto& e : std::filesystem::recursive_directory_iterator(tree->path()))
            before.push_back(std::filesystem::relative(e.path(), tree->path()).string());
        std::string script = "exec 2>&1\n";
        for (std::size_t i = 0; i < steps.size(); ++i)
            script += "echo '" + mark(i) + "'\n" + steps[i].command + "\n";
        fixture::run_options opt = fixture::in(tree->path());
        opt.env = {std::string("PATH=") + std::getenv("PATH")};
        out = expand_tabs(fixture::run_program("/bin/sh", {"-c", script}, opt).out);
    }
    static void TearDownTestSuite() { tree.reset(); }

    // Before each command a line of its own, so that the output can be cut at it.
    static std::string mark(std::size_t i) { return "@@ step " + std::to_string(i) + " @@"; }

    static inline std::vector<step> steps;
    static inline std::unique_ptr<fixture::temp_dir> tree;
    static inline std::vector<std::string> before;  // every path in the copy before the run
    static inline std::string out;
};

TEST_F(ReadmeExamples, PrintWhatTheReadmeShowsFollowedFromTopToBottom)
{
    ASSERT_FALSE(steps.empty()) << "the README shows no example with its output";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::size_t from = out.find(mark(i) + "\n");
        ASSERT_NE(from, std::string::npos) << "README.md: the shell stopped before $ " << steps[i].command;
        const std::size_t start = from + mark(i).size() + 1;
        const std::size_t end = i + 1 < steps.size() ? out.find(mark(i + 1) + "\n", start) : out.size();
        EXPECT_EQ(out.substr(start, end == std::string::npos ? std::string::npos : end - start),
                  steps[i].output)
            << "README.md: $ " << steps[i].command;
    }
}

// What the README's steps make in the tree, git ignores: they leave git status as it was. The
// files of the tree are as they were.
TEST_F(ReadmeExamples, LeaveNothingThatGitStatusShows)
{
    const std::string git = "command -v git >/dev/null && git -C \"$0\" ";
    if (fixture::run_program("/bin/sh", {"-c", git + "rev-parse", SOURCE_DIR}).status != 0)
        GTEST_SKIP() << "no git, or the source is no git work tree";
    std::vector<std::string> made;
    for (auto it = std::filesystem::recursive_directory_iterator(tree->path());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string rel = std::filesystem::relative(it->path(), tree->path()).string();
        if (std::find(before.begin(), before.end(), rel) != before.end()) {
            if (it->is_regular_file() && !it->is_symlink()) {
                EXPECT_EQ(fixture::read_file(it->path().string()),
                          fixture::read_file(std::string(SOURCE_DIR) + "/" + rel))
                    << rel << " was changed";
            }
            continue;
        }
        made.push_back(it->is_directory() ? rel + "/" : rel);  // what is inside it goes with it
        it.disable_recursion_pending();
    }
    for (const std::string& rel : before)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(*tree / rel)))
            << rel << " was removed";
    ASSERT_FALSE(made.empty()) << "the README's steps make nothing: this test tests nothing";
    std::string ignored;
    for (const std::string& rel : made)
        ignored += fixture::run_program("/bin/sh", {"-c", git + "check-ignore \"$1\"", SOURCE_DIR, rel}).out;
    std::string all;
    for (const std::string& rel : made)
        all += rel + "\n";
    EXPECT_EQ(ignored, all) << "git status would show what is not in its answer";
}

}  // namespace
