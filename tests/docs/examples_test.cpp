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

class DocumentExamples : public testing::TestWithParam<std::string> {};

// Each transcript runs in a directory of its own that holds copies of the example set file and
// its TBN.DYN, and the examples directory as in the source tree, with the built program on the PATH.
TEST_P(DocumentExamples, PrintWhatTheDocumentShows)
{
    const std::string document = std::string(SOURCE_DIR) + "/" + GetParam();
    const std::vector<transcript> all = transcripts(document);
    ASSERT_FALSE(all.empty()) << document << " shows no example with its output";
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
            EXPECT_EQ(expand_tabs(r.out), s.output) << GetParam() << ": $ " << s.command;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentExamples, testing::Values("doc/vordant.1", "README.md"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param == "README.md" ? std::string("Readme")
                                                              : std::string("ManPage");
                         });

}  // namespace
