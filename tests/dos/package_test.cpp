// VORDANT.ZIP, the MS-DOS package of make dist-dos: its layout, its texts, and INSTALL.BAT run
// in DOSBox from the unpacked package, with the packaged program on the PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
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
    EXPECT_EQ(names, (std::vector<std::string>{
                         "APPINFO/VORDANT.LSM", "BIN/VORDANT.EXE", "DOC/VORDANT/EXAMPLES/INSTALL.BAT",
                         "DOC/VORDANT/EXAMPLES/TABULON.SET", "DOC/VORDANT/EXAMPLES/TBN.DYN",
                         "DOC/VORDANT/LICENSE.TXT", "DOC/VORDANT/VORDANT.TXT"}));
    for (const std::string& name : names) {
        std::size_t at = 0;
        for (std::size_t slash; (slash = name.find('/', at)) != std::string::npos; at = slash + 1)
            EXPECT_TRUE(is_8_3(name.substr(at, slash - at))) << name;
        EXPECT_TRUE(is_8_3(name.substr(at))) << name;
    }
    EXPECT_EQ(fixture::read_file(root / "BIN/VORDANT.EXE"), fixture::read_file(VORDANT_EXE));
    // Each folder has an entry of its own, so that every unpacker makes it.
    const fixture::result listing = fixture::run_program("/usr/bin/unzip", {"-Z1", DOS_ZIP});
    for (const char* folder : {"APPINFO/", "BIN/", "DOC/", "DOC/VORDANT/", "DOC/VORDANT/EXAMPLES/"})
        EXPECT_NE(("\n" + listing.out).find(std::string("\n") + folder + "\n"), std::string::npos) << folder;
}

// DOS text: ASCII lines, each ending in CR LF, at most 80 columns (the batch file's too).
TEST_F(DosPackage, TextsAreDosTextOf80Columns)
{
    for (const std::string name : {"APPINFO/VORDANT.LSM", "DOC/VORDANT/VORDANT.TXT",
                                   "DOC/VORDANT/LICENSE.TXT", "DOC/VORDANT/EXAMPLES/INSTALL.BAT"}) {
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
                EXPECT_TRUE(column <= 80) << name << ": line " << line << " has " << column << " columns";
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

// The example batch file of the package on the example set file where the package put it, the
// program from C:\BIN through the PATH, as a package manager installs it. Each outcome names its
// next step; the runs follow those steps, so that each one is shown to work and none leads back
// to itself. (The batch file runs from a copy on D:, whose printing the harness can capture.)
TEST_F(DosPackage, InstallBatNamesANextStepThatWorks)
{
    const std::string examples = root / "DOC/VORDANT/EXAMPLES";
    const fixture::bytes example = fixture::read_file(examples + "/TABULON.SET");
    const fixture::bytes dyn = fixture::read_file(examples + "/TBN.DYN");
    fixture::temp_dir batches;
    std::filesystem::copy_file(examples + "/INSTALL.BAT", batches / "INSTALL.BAT");
    fixture::run_options opt = fixture::in(examples);
    opt.env = {"PATH=C:\\BIN;Z:\\"};
    // One run of INSTALL: its status and the word of its outcome (after what /V prints); what its
    // first "Next" line names.
    const auto install = [&](const std::string& args, int status, const std::string& word) {
        std::vector<std::string> words;
        std::istringstream split(args);
        for (std::string w; split >> w;)
            words.push_back(w);
        const fixture::result r = fixture::run_program(batches / "INSTALL.BAT", words, opt);
        EXPECT_EQ(r.status, status) << "INSTALL " << args << ":\n" << r.out;
        EXPECT_NE(("\n" + r.out).find("\n" + word + ": "), std::string::npos) << "INSTALL " << args << ":\n"
                                                                              << r.out;
        const std::string call = "D:\\INSTALL.BAT ";
        const std::size_t next = r.out.find("Next");
        const std::size_t at = r.out.find(call, next);
        if (next == std::string::npos || at == std::string::npos) {
            ADD_FAILURE() << "INSTALL " << args << " names no next step:\n" << r.out;
            return std::string();
        }
        const std::size_t from = at + call.size();
        return r.out.substr(from, std::min(r.out.find("  ", from), r.out.find('\n', from)) - from);
    };
    // A check, then every next step in turn, round both families.
    std::string next = install("TABULON.SET /C", 11, "OLDER");
    EXPECT_EQ(next, "TABULON.SET /2.0");
    EXPECT_EQ(next = install(next, 0, "INSTALLED"), "TABULON.SET /C");
    EXPECT_EQ(next = install(next, 12, "QUILDOR"), "TABULON.SET /2.2");
    EXPECT_EQ(next = install(next, 0, "INSTALLED"), "TABULON.SET /C");
    EXPECT_EQ(next = install(next, 20, "PELLDOR"), "TABULON.SET /2.0");
    EXPECT_EQ(next = install(next, 0, "INSTALLED"), "TABULON.SET /C");
    EXPECT_EQ(install("TABULON.SET /D", 255, "REMOVED"), "TABULON.SET /2.0");
    install("TABULON.SET /2.0", 0, "INSTALLED");
    // Without TBN.DYN a run without a switch is a check: its next step gives the release, or
    // puts TBN.DYN back, and either one updates.
    fixture::write_file(examples + "/TABULON.SET", example);
    std::filesystem::remove(examples + "/TBN.DYN");
    EXPECT_EQ(next = install("TABULON.SET", 11, "OLDER"), "TABULON.SET /2.0");
    install(next, 0, "INSTALLED");
    fixture::write_file(examples + "/TABULON.SET", example);
    fixture::write_file(examples + "/TBN.DYN", dyn);
    install("TABULON.SET", 0, "INSTALLED");
    // A failure names /V, which says why.
    EXPECT_EQ(next = install("NONE.SET /2.0", 1, "FAILED"), "NONE.SET /V");
    install(next, 1, "FAILED");
    EXPECT_EQ(fixture::list_dir(examples),
              (std::vector<std::string>{"INSTALL.BAT", "TABULON.SET", "TBN.DYN"}));
}

}  // namespace
