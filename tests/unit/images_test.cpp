// The carried images, their selection, version texts and the check status.
#include "images/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "front/status.h"
#include "images/families.h"

namespace {

using namespace vordant;

// Pins the header fields that the rest of the program reads from the two images. The numbers are
// literals rather than values computed from the images, so a changed image shows up here field by
// field.
TEST(CarriedImages, HeadersHoldTheFieldsOfBothManagers)
{
    const DRIVER_HEADER q = image_header(quildor_image.data());
    const DRIVER_HEADER p = image_header(pelldor_image.data());
    EXPECT_EQ(q.drvsize, 22090);
    EXPECT_EQ(p.drvsize, 585);
    EXPECT_EQ(q.drvtype, 0x0011);
    EXPECT_EQ(p.drvtype, 0x0011);
    EXPECT_EQ(q.drvrev, 1);
    EXPECT_EQ(p.drvrev, 1);
    EXPECT_EQ(q.init, 124);
    EXPECT_EQ(p.init, 229);
    // The array is 14 bytes long and the literal fills 8 of them with its terminator; the rest are
    // zero. Comparing all 14 therefore checks the padding of the field as well as the word.
    const char dynamic[14] = "Dynamic";
    EXPECT_EQ(std::memcmp(q.class_.data(), dynamic, 14), 0);
    EXPECT_EQ(std::memcmp(p.class_.data(), dynamic, 14), 0);
    EXPECT_EQ(q.longname[0], 0x04);
    EXPECT_EQ(q.longname[1], 0x00);
    // The text starts behind two leading bytes, hence the + 2, and is read up to its zero byte.
    // The title ends in the version that the version word holds: "1.20" at offset 20 of 24 for
    // 0x0120.
    const std::string qtitle(reinterpret_cast<const char*>(q.longname.data()) + 2);
    EXPECT_EQ(qtitle.size(), 24u);
    EXPECT_EQ(qtitle.substr(20), "1.20");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.longname.data()) + 2), ".EXE loader 2.00");
    EXPECT_EQ(q.quildor_signature, 0x5364);
    EXPECT_EQ(p.quildor_signature, 0x4348);
    EXPECT_EQ(q.quildor_version, 0x0120);
    EXPECT_EQ(p.quildor_version, 0x0200);
    EXPECT_EQ(quildor.date, 0x12E6);
    EXPECT_EQ(quildor.time, 0x5B94);
    EXPECT_EQ(pelldor.date, 0x12E6);
    EXPECT_EQ(pelldor.time, 0x5B94);
}

TEST(CarriedImages, BodiesHaveTheirLengthsAndTheReservesAreZero)
{
    // QUILDOR: own content up to offset 18456, then zero bytes to the end of the reserve.
    EXPECT_NE(quildor_image[18456], 0);
    // ASSERT stops at the first stray byte instead of reporting thousands of them.
    for (std::size_t i = 18457; i < quildor_image.size(); ++i)
        ASSERT_EQ(quildor_image[i], 0) << i;
    for (std::size_t i = 585; i < pelldor_image.size(); ++i)
        ASSERT_EQ(pelldor_image[i], 0) << i;
    // The 64 bytes taken off are the header, which drvsize counts along with the body: 22090 - 64
    // = 22026 and 585 - 64 = 521.
    EXPECT_EQ(image_header(quildor_image.data()).drvsize - 64, 22026);
    EXPECT_EQ(image_header(pelldor_image.data()).drvsize - 64, 521);
}

// The images are built twice and compared byte for byte, so a change to the generator or to a
// committed .drv file fails here until both agree.
TEST(CarriedImages, TheGeneratorRemakesTheCommittedFiles)
{
    fixture::temp_dir dir;
    const fixture::result r = fixture::run_program(MAKE_IMAGES_EXE, {dir / "q.drv", dir / "p.drv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fixture::read_file(dir / "q.drv"), fixture::read_file(SOURCE_DIR "/src/images/quildor.drv"));
    EXPECT_EQ(fixture::read_file(dir / "p.drv"), fixture::read_file(SOURCE_DIR "/src/images/pelldor.drv"));
}

// Compares addresses, not contents: the selection hands out the carried array itself.
TEST(SelectImage, SelectsPelldorForRelease22AndQuildorOtherwise)
{
    EXPECT_EQ(select_image(release::r2_0), quildor_image.data());
    EXPECT_EQ(select_image(release::r2_01), quildor_image.data());
    EXPECT_EQ(select_image(release::r2_2), pelldor_image.data());
}

TEST(CarriedImages, TheBodyIsReadFromBehindTheHeader)
{
    // 521 is PELLDOR's drvsize of 585 less the 64 header bytes; the comparison below skips the
    // same 64.
    host::far_block body = host::alloc_far(521, false);
    ASSERT_TRUE(load_body(pelldor_image.data(), body, 521));
    std::vector<std::uint8_t> got(521);
    host::far_load(body, 0, got.data(), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), pelldor_image.begin() + 64));
    EXPECT_EQ(image_header(quildor_image.data()).quildor_version, 0x0120);
}

// Neither half is padded: 0x0105 gives "1.5", not "1.05", and hex letters come out in lower case.
TEST(VersionText, IsHexMajorDotHexMinor)
{
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x0120, "1.20"}, {0x0200, "2.0"}, {0x0105, "1.5"},  {0x010A, "1.a"},
        {0x1005, "10.5"}, {0x0000, "0.0"}, {0xFFFF, "ff.ff"}};
    for (const auto& [word, text] : cases)
        EXPECT_EQ(version_text(word), text) << std::hex << word;
}

// The word is divided by 16, written in hex and read as decimal up to the first letter: 0x01A0
// gives 1A, so 1. Words from 0x8000 up give 0, even where the digits alone would read 800.
TEST(CheckStatus, IsTheLeadingDecimalDigitsOfTheHexQuotient)
{
    const std::pair<std::uint16_t, int> cases[] = {{0x0120, 12}, {0x0200, 20},  {0x0125, 12},  {0x0205, 20},
                                                   {0x0210, 21}, {0x1000, 100}, {0x01A0, 1},   {0x0A00, 0},
                                                   {0x0000, 0},  {0x0009, 0},   {0x7990, 799}, {0x8000, 0},
                                                   {0x9990, 0},  {0xFFF0, 0},   {0xFFFF, 0}};
    for (const auto& [word, status] : cases)
        EXPECT_EQ(check_status(word), status) << std::hex << word;
}

}  // namespace
