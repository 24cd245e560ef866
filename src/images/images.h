// The two carried manager images, their dates and times, and the choice between them.
#pragma once

#include <array>
#include <cstdint>

#include "host/host.h"
#include "images/driver_header.h"
#include "images/image_limits.h"

namespace vordant {

extern const std::array<std::uint8_t, QUIL_RESERVE> quil;  // QUILDOR, Releases 2.0 and 2.01
extern const std::array<std::uint8_t, EXE_RESERVE> exe;    // PELLDOR, Release 2.2
extern const std::uint16_t quil_date;
extern const std::uint16_t quil_time;
extern const std::uint16_t exe_date;
extern const std::uint16_t exe_time;

// The first byte of the image selected for the update; null until seek_drv.
extern const std::uint8_t* drvimage;

// Points drvimage at the PELLDOR image for release 2, at QUILDOR otherwise.
void seek_drv(std::int16_t release);

// The images are program data that the host may keep on disk (host/host.h): they are read only
// through these. The header at the start of an image (all zero when it cannot be read), and n
// bytes of the body behind it into a far block (false when they cannot be read).
DRIVER_HEADER image_header(const std::uint8_t* image);
bool load_body(const std::uint8_t* image, host::far_block& to, std::size_t n);

}  // namespace vordant
