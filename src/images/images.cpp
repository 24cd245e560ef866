// Reading the carried images, and the version text of a version word.
#include "images/images.h"

#include "host/program_data.h"

namespace vordant {

DRIVER_HEADER image_header(const std::uint8_t* image)
{
    DRIVER_HEADER dh{};  // all zero, version 0, when the image cannot be read
    if (!host::read_program_data(image, 0, &dh, sizeof dh)) dh = DRIVER_HEADER{};
    return dh;
}

bool load_body(const std::uint8_t* image, host::far_block& to, std::size_t n)
{
    return host::read_program_data(image, sizeof(DRIVER_HEADER), to, n);
}

namespace {

void append_hex(std::string& text, unsigned byte)
{
    constexpr const char* digits = "0123456789abcdef";
    if (byte >= 16) text += digits[byte >> 4];
    text += digits[byte & 15];
}

}  // namespace

std::string version_text(std::uint16_t w)
{
    std::string text;
    append_hex(text, static_cast<unsigned>(w >> 8));
    text += '.';
    append_hex(text, static_cast<unsigned>(w & 0xFF));
    return text;
}

}  // namespace vordant
