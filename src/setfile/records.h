// The set file's format: its version word, the limit of its directory, and the directory entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// True when a packed date and time name a moment: a month of 1 to 12, a day within it, an
// hour below 24, a minute below 60 and at most 58 seconds.
inline bool valid_dos_stamp(std::uint16_t date, std::uint16_t time)
{
    const unsigned month = (date >> 5) & 15, day = date & 31;
    // Days of the months; a February of 29 days in the years that are divisible by 4 (1980 to
    // 2107 holds no century but 2000, which is a leap year, and 2100, which is not).
    const unsigned year = 1980 + (date >> 9);
    const unsigned days =
        month == 2 ? (year % 4 == 0 && year != 2100 ? 29 : 28) : 30 + ((month + month / 8) & 1);
    return month >= 1 && month <= 12 && day >= 1 && day <= days && (time >> 11) < 24 &&
           ((time >> 5) & 63) < 60 && (time & 31) < 30;
}
// The stamp that an entry's date and time give to a file where they name no moment:
// 1980-01-01 00:00:00, the earliest the form holds.
constexpr std::uint16_t EARLIEST_DATE = (1 << 5) | 1;
constexpr std::uint16_t EARLIEST_TIME = 0;

// The body length of an entry: drvsize - 64 in 16-bit unsigned arithmetic.
inline std::uint16_t body_length_of(std::uint16_t drvsize)
{
    return static_cast<std::uint16_t>(drvsize - 64);
}
inline std::uint16_t body_length(const LIBRARY_HEADER& e) { return body_length_of(e.dh.drvsize); }

}  // namespace vordant
