// The limits of the carried images: their reserves and minimum versions. The build reads this
// file too (cmake/images.cmake), so keep each one on a line of its own as written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordant {

constexpr std::size_t QUIL_RESERVE = 0x6200;
constexpr std::size_t EXE_RESERVE = 0x400;
constexpr std::uint16_t QUIL_MIN_VERSION = 0x0120;
constexpr std::uint16_t EXE_MIN_VERSION = 0x0200;

}  // namespace vordant
