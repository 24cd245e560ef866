// Configuring the build with other manager images: bad ones are refused with a clear message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fixture.h"

namespace {

using fixture::bytes;

bytes standin(const char* name) { return fixture::read_file(std::string(SOURCE_DIR "/src/images/") + name); }

// CMake folds long messages over several lines.
std::string folded(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        // A blank is added only behind a character that is not one, so a run of blanks and
        // newlines becomes one blank and leading ones vanish: "a\n  b" gives "a b".
        if (!space || (!out.empty() && out.back() != ' ')) out += space ? ' ' : c;
    }
    return out;
}

// Copies the two bytes in the machine's own order, low byte first on a little-endian one. The
// image must reach at least to at + 2, since nothing here checks it.
void put16(bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

struct image_case {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    std::string name;
    bool quildor;                        // which image the case replaces
    std::function<void(bytes&)> change;  // what it does to the stand-in
    std::string refusal;                 // part of the configure message; empty: accepted
};

class ImageOption : public testing::TestWithParam<image_case> {};

TEST_P(ImageOption, ConfigureChecksTheImage)
{
    const image_case& c = GetParam();
    fixture::temp_dir dir;
    bytes image = standin(c.quildor ? "quildor.drv" : "pelldor.drv");
    c.change(image);
    fixture::write_file(dir / "image.drv", image);
    const std::string option =
        std::string("-DVORDANT_") + (c.quildor ? "QUILDOR" : "PELLDOR") + "_IMAGE=" + (dir / "image.drv");
    // Only configures, into a build directory inside the temporary one; nothing is built.
    const fixture::result r = fixture::run_program(
        CMAKE_EXE, {"-S", SOURCE_DIR, "-B", dir / "build", "-DBUILD_TESTING=OFF", option});
    if (c.refusal.empty()) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // Success alone could come from the default image, so the output must also name the file
        // given.
        EXPECT_NE(folded(r.out).find("image: " + (dir / "image.drv")), std::string::npos) << r.out;
    } else {
        EXPECT_NE(r.status, 0);
        // The reason is checked too, so that a configure run failing for something else does not
        // pass.
        EXPECT_NE(folded(r.err).find(c.refusal), std::string::npos) << r.err;
    }
}

// Offset 0 holds drvsize and offset 62, the last word of the 64-byte header, the version in hex
// digits. Each refused case changes one thing: "Truncated" cuts the file to 20000 bytes but leaves
// its drvsize at 22090.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageOption,
    testing::Values(
        image_case{"ShortHeader", true, [](bytes& b) { b.resize(40); },
                   "shorter than the 64-byte driver header"},
        image_case{"DrvsizeBelow64", true, [](bytes& b) { put16(b, 0, 63); }, "drvsize 63 lies outside"},
        image_case{"DrvsizeAboveReserve", false, [](bytes& b) { put16(b, 0, 1025); },
                   "drvsize 1025 lies outside"},
        image_case{"Truncated", true, [](bytes& b) { b.resize(20000); }, "shorter than its drvsize 22090"},
        image_case{"LargerThanReserve", false, [](bytes& b) { b.resize(1100); }, "more than its reserve"},
        image_case{"QuildorTooOld", true, [](bytes& b) { put16(b, 62, 0x0110); }, "below the minimum 0x120"},
        image_case{"PelldorTooOld", false, [](bytes& b) { put16(b, 62, 0x0150); }, "below the minimum 0x200"},
        image_case{"NewerAndShorterIsAccepted", true,
                   [](bytes& b) {
                       put16(b, 62, 0x0130);
                       // Lowered together with the file's length, or the image would be refused as
                       // shorter than its drvsize.
                       put16(b, 0, 20000);
                       b.resize(20000);
                   },
                   ""}),
    [](const testing::TestParamInfo<image_case>& info) { return info.param.name; });

}  // namespace
