// The 64-byte driver header, the manager version word and its text form.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vordant {

static_assert(std::endian::native == std::endian::little,
              "records are read and written as raw little-endian bytes");

struct DRIVER_HEADER {
    std::uint16_t drvsize;  // whole driver image, this header included
    std::uint16_t drvtype;
    std::uint16_t drvrev;
    std::uint16_t init;
    std::array<char, 14> class_;
    std::array<std::uint8_t, 38> longname;
    std::uint16_t quildor_signature;
    std::uint16_t quildor_version;  // high byte major, low byte minor
};

static_assert(sizeof(DRIVER_HEADER) == 64);
static_assert(offsetof(DRIVER_HEADER, drvsize) == 0);
static_assert(offsetof(DRIVER_HEADER, drvtype) == 2);
static_assert(offsetof(DRIVER_HEADER, drvrev) == 4);
static_assert(offsetof(DRIVER_HEADER, init) == 6);
static_assert(offsetof(DRIVER_HEADER, class_) == 8);
static_assert(offsetof(DRIVER_HEADER, longname) == 22);
static_assert(offsetof(DRIVER_HEADER, quildor_signature) == 60);
static_assert(offsetof(DRIVER_HEADER, quildor_version) == 62);

// The version text of a version word: major and minor byte in lower-case hex, "." between.
std::string version_text(std::uint16_t w);

}  // namespace vordant
