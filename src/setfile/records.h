// The set file's directory entry, the directory copy and the state of the latest search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host.h"
#include "images/driver_header.h"

namespace vordant {

constexpr std::uint16_t SET_VERSION = 0x0100;  // the only format version word
constexpr std::int16_t MAX_ENTRIES = 818;      // the directory copy of N + 1 entries stays below 64 KB

struct LIBRARY_HEADER {
    std::array<char, 8> shortname;  // blank-filled, no terminator
    std::int32_t drvaddr;           // absolute offset of the body
    std::uint16_t date;             // MS-DOS packed date
    std::uint16_t time;             // MS-DOS packed time
    DRIVER_HEADER dh;
};

static_assert(sizeof(LIBRARY_HEADER) == 80);
static_assert(offsetof(LIBRARY_HEADER, shortname) == 0);
static_assert(offsetof(LIBRARY_HEADER, drvaddr) == 8);
static_assert(offsetof(LIBRARY_HEADER, date) == 12);
static_assert(offsetof(LIBRARY_HEADER, time) == 14);
static_assert(offsetof(LIBRARY_HEADER, dh) == 16);
static_assert(offsetof(LIBRARY_HEADER, dh) + offsetof(DRIVER_HEADER, drvsize) == 16);
static_assert(offsetof(LIBRARY_HEADER, dh) + offsetof(DRIVER_HEADER, quildor_version) == 78);

// The body length of an entry: drvsize - 64 in 16-bit unsigned arithmetic.
inline std::uint16_t body_length(const LIBRARY_HEADER& e)
{
    return static_cast<std::uint16_t>(e.dh.drvsize - 64);
}

extern std::uint16_t version;                  // format version word of the set file last searched
extern std::int16_t oldcount;                  // its entry count
extern host::far_array<LIBRARY_HEADER> hlist;  // the directory copy, empty when there is none
extern std::string strver;                     // the version text formatted last

// Formats the version word of directory-copy entry ii into strver.
void str_version(std::int16_t ii);

// Releases the directory copy.
void release_hlist();

}  // namespace vordant
