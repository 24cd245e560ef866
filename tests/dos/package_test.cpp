// VORDANT.ZIP, the MS-DOS package of make dist-dos: its layout, its texts, and INSTALL.BAT run
// in DOSBox from the unpacked package, with the packaged program on the PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// The files below a directory, as relative paths with "/", sorted.
std::vector<std::string> files_below(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

bool is_8_3(const std::string& part)
{
    const std::size_t dot = part.find('.');
    const std::string base = part.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : part.substr(dot + 1);
    const auto dos_chars = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
    };
    return !base.empty() && base.size() <= 8 && ext.size() <= 3 && ext.find('.') == std::string::npos &&
           dos_chars(base) && dos_chars(ext);
}

class DosPackage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture::exists(DOS_ZIP)) << DOS_ZIP << " is missing: make dist-dos makes it";
        const fixture::result r = fixture::run_program("/usr/bin/unzip", {"-q", DOS_ZIP, "-d", root.path()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    fixture::temp_dir root;  // drive C: of the runs
};

TEST_F(DosPackage, HoldsTheFilesOfTheLayoutUnderDosNames)
{
    const std::vector<std::string> names = files_below(root.path());
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "APPINFO/VORDANT.LSM", "BIN/VORDANT.EXE", "DOC/VORDANT/EXAMPLES/INSTALL.BAT",
                  "DOC/VORDANT/EXAMPLES/TABULON.SET", "DOC/VORDANT/LICENSE.TXT", "DOC/VORDANT/VORDANT.TXT"}));
    for (const std::string& name : names) {
        std::size_t at = 0;
        for (std::size_t slash; (slash = name.find('/', at)) != std::string::npos; at = slash + 1)
            EXPECT_TRUE(is_8_3(name.substr(at, slash - at))) << name;
        EXPECT_TRUE(is_8_3(name.substr(at))) << name;
    }
    EXPECT_EQ(fixture::read_file(root / "BIN/VORDANT.EXE"), fixture::read_file(VORDANT_EXE));
}

// DOS text: ASCII lines, each ending in CR LF; what a user reads, at most 80 columns.
TEST_F(DosPackage, TextsAreDosTextOf80Columns)
{
    for (const std::string name : {"APPINFO/VORDANT.LSM", "DOC/VORDANT/VORDANT.TXT",
                                   "DOC/VORDANT/LICENSE.TXT", "DOC/VORDANT/EXAMPLES/INSTALL.BAT"}) {
        const bool read = !name.ends_with(".BAT");
        const fixture::bytes text = fixture::read_file(root / name);
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.back(), '\n') << name << ": the last line has no end";
        std::size_t line = 1, column = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::uint8_t c = text[i];
            if (c == '\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n')
                    << name << ": a bare CR in line " << line;
            } else if (c == '\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << name << ": a bare LF ends line " << line;
                EXPECT_TRUE(!read || column <= 80)
                    << name << ": line " << line << " has " << column << " columns";
                ++line;
                column = 0;
            } else {
                EXPECT_TRUE(c >= 0x20 && c < 0x7f) << name << ": byte " << int(c) << " in line " << line;
                ++column;
            }
        }
    }
}

TEST_F(DosPackage, DescribesThisVersion)
{
    const std::vector<std::string> lines = fixture::read_lines(root / "APPINFO/VORDANT.LSM");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Begin3\r");
    EXPECT_EQ(lines.back(), "End\r");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Version:        " PROJECT_VERSION "\r"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Title:          VORDANT\r"), lines.end());
}

// The example batch file where the package put it, on the example set file beside it: the
// program comes from C:\BIN through the PATH, as a package manager installs it.
TEST_F(DosPackage, InstallBatRunsFromTheUnpackedPackage)
{
    const std::string examples = root / "DOC/VORDANT/EXAMPLES";
    fixture::run_options opt = fixture::in(examples);
    opt.env = {"PATH=C:\\BIN;Z:\\"};
    struct step {
        std::vector<std::string> args;
        int status;
    };
    for (const step& s : std::vector<step>{{{"TABULON.SET", "/C"}, 11},
                                           {{"TABULON.SET", "/2.0"}, 0},
                                           {{"TABULON.SET", "/C"}, 12},
                                           {{"TABULON.SET", "/2.2"}, 0},
                                           {{"TABULON.SET", "/C"}, 20},
                                           {{"TABULON.SET", "/D"}, 255},
                                           {{"TABULON.SET", "/C"}, 1}}) {
        const fixture::result r = fixture::run_program(examples + "/INSTALL.BAT", s.args, opt);
        EXPECT_EQ(r.status, s.status) << "INSTALL " << s.args[0] << " " << s.args[1];
    }
    EXPECT_EQ(fixture::list_dir(examples), (std::vector<std::string>{"INSTALL.BAT", "TABULON.SET"}));
}

}  // namespace
