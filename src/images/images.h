// The two carried manager images, their dates and times, and the choice between them.
#pragma once

#include <array>
#include <cstdint>

#include "images/driver_header.h"

namespace vordant {

constexpr std::size_t QUIL_RESERVE = 0x6200;
constexpr std::size_t EXE_RESERVE = 0x400;
constexpr std::uint16_t QUIL_MIN_VERSION = 0x0120;
constexpr std::uint16_t EXE_MIN_VERSION = 0x0200;

extern const std::array<std::uint8_t, QUIL_RESERVE> quil;  // QUILDOR, Releases 2.0 and 2.01
extern const std::array<std::uint8_t, EXE_RESERVE> exe;    // PELLDOR, Release 2.2
extern const std::uint16_t quil_date;
extern const std::uint16_t quil_time;
extern const std::uint16_t exe_date;
extern const std::uint16_t exe_time;

// The image selected for the update; null until seek_drv.
extern const std::uint8_t* fddrv;

// Points fddrv at the first byte of the PELLDOR image for release 2, of QUILDOR otherwise.
void seek_drv(std::int16_t release);

// The header at the start of an image.
DRIVER_HEADER image_header(const std::uint8_t* image);

}  // namespace vordant
