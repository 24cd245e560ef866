// The examples of the manual page and the README that show what they print, run as written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
// directory, holds for the blocks after it.
TEST(ReadmeExamples, PrintWhatTheReadmeShowsFollowedFromTopToBottom)
{
    std::vector<step> steps;
    for (const transcript& t : transcripts(std::string(SOURCE_DIR) + "/README.md"))
        steps.insert(steps.end(), t.begin(), t.end());
    ASSERT_FALSE(steps.empty()) << "the README shows no example with its output";
    fixture::temp_dir tree;
    std::filesystem::copy(EXAMPLES_DIR, tree / "examples");
    std::filesystem::create_directory_symlink(std::filesystem::path(fixture::program()).parent_path(),
                                              tree / "build");
    // Before each command a line of its own, so that the output can be cut at it.
    const auto mark = [](std::size_t i) { return "@@ step " + std::to_string(i) + " @@\n"; };
    std::string script = "exec 2>&1\n";
    for (std::size_t i = 0; i < steps.size(); ++i)
        script += "echo '@@ step " + std::to_string(i) + " @@'\n" + steps[i].command + "\n";
    fixture::run_options opt = fixture::in(tree.path());
    opt.env = {std::string("PATH=") + std::getenv("PATH")};
    const fixture::result r = fixture::run_program("/bin/sh", {"-c", script}, opt);
    const std::string out = expand_tabs(r.out);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::size_t from = out.find(mark(i));
        ASSERT_NE(from, std::string::npos) << "README.md: the shell stopped before $ " << steps[i].command;
        const std::size_t start = from + mark(i).size();
        const std::size_t end = i + 1 < steps.size() ? out.find(mark(i + 1), start) : out.size();
        EXPECT_EQ(out.substr(start, end == std::string::npos ? std::string::npos : end - start),
                  steps[i].output)
            << "README.md: $ " << steps[i].command;
    }
}

}  // namespace
