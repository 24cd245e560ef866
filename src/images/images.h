// The two carried manager images, read through the host layer.
#pragma once

#include <array>
#include <cstdint>

#include "host/far_memory.h"
#include "images/driver_header.h"
#include "images/image_limits.h"

namespace vordant {

// Each image is the manager driver (its header, then its body) followed by zero bytes to the end
// of its reserve. They are generated from the image files at build time.
extern const std::array<std::uint8_t, QUIL_RESERVE> quildor_image;  // Releases 2.0 and 2.01
extern const std::array<std::uint8_t, EXE_RESERVE> pelldor_image;   // Release 2.2

// The images are program data that the host may keep on disk (host/program_data.h): they are read
// only through these. The header at the start of an image (all zero when it cannot be read), and n
// bytes of the body behind it into a far block (false when they cannot be read).
DRIVER_HEADER image_header(const std::uint8_t* image);
[[nodiscard]] bool load_body(const std::uint8_t* image, host::far_block& to, std::size_t n);

}  // namespace vordant
