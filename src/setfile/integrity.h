// The integrity check of a set file: every departure from the format that a listing names.
//
// inspect() walks a directory already read and reports each finding through `report`, in a fixed
// order: the version word, the entry count, a directory cut short, then entry by entry a negative
// drvaddr, a drvsize below 64 and a body outside the file, then overlapping bodies (in the order
// of their starts), then more than one manager entry. It returns the bytes that no body, no header
// and no directory entry covers, which the format allows.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"
#include "setfile/records.h"

namespace vordant {

enum class finding_kind {
    wrong_version,  // x: the version word; first: -1 when the file is too short to hold it
    bad_count,      // x: the entry count; first: -1 when the file is too short to hold it
    cut_short,      // x: entries whole in the file, y: the count
    negative_addr,  // first: the entry, x: its drvaddr
    small_drvsize,  // first: the entry, x: its drvsize, y: the body length it wraps to
    outside,        // first: the entry, x: the body's start, y: its end
    past_reach,     // likewise, in a file larger than 2^31 - 1 bytes: the body ends past that
    overlap,        // first, second: the entries; second's body starts inside first's
    many_managers,  // x: how many; first, second: the first two of them
};

// The end of what a body may reach: 2^31 - 1.
constexpr std::int64_t body_reach = 0x7FFFFFFF;

struct finding {
    finding_kind kind;
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// What was read of a set file.
struct directory_view {
    std::int64_t length = 0;   // the file's length
    bool has_version = false;  // the file holds the version word
    std::uint16_t version = 0;
    bool has_count = false;  // and the entry count
    std::int16_t count = 0;
    std::int32_t present = 0;  // entries read whole, in `entries`
    const host::far_array<LIBRARY_HEADER>* entries = nullptr;
};

// A body's place, for the search for overlaps: an end fits 32 bits, since drvaddr does and a
// body is shorter than 64 KB.
struct body_span {
    std::uint32_t start;
    std::uint32_t end;
    std::int32_t entry;
};

// The one rule of where a body may lie, for the listing, the extraction and every rewrite: within
// the file, and below 2^31 (a body starts at a 32-bit drvaddr, and the copy of bodies counts its
// offsets in 32 bits). False when the body of entry i does; else its finding in f.
inline bool body_lies_outside(const LIBRARY_HEADER& e, std::int32_t i, std::int64_t length, finding& f)
{
    const std::int64_t end = static_cast<std::int64_t>(e.drvaddr) + body_length(e);
    if (e.drvaddr < 0 || body_length(e) == 0 || (end <= length && end <= body_reach)) return false;
    f = finding{end <= length ? finding_kind::past_reach : finding_kind::outside, i, 0, e.drvaddr, end};
    return true;
}

// Where the findings go: a function and what it is called with.
using report_fn = void (*)(void* context, const finding& f);

// `spans` has room for an entry of each entry present.
std::int64_t inspect(const directory_view& v, host::far_array<body_span>& spans, report_fn report,
                     void* context);

}  // namespace vordant
