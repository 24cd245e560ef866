// The integrity check over a directory that has been read: every departure from the format that a
// listing names (the finding type: setfile/finding.h; the rules of one entry's body:
// setfile/body_place.h).
//
// inspect() walks a directory already read and tells each finding to its events, in a fixed
// order: the version word, the entry count, a directory cut short, then entry by entry the
// findings of its body (body_findings_of), then overlapping bodies (in the order of their starts),
// then more than one manager entry. It returns the bytes that no body, no header
// and no directory entry covers, which the format allows.
#pragma once

#include <cstdint>
#include <string>

#include "host/far_memory.h"
#include "setfile/body_place.h"
#include "setfile/finding.h"
#include "setfile/records.h"

namespace vordant {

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

// What the check tells as it goes: each finding, in its order.
class finding_events {
public:
    virtual void found(const finding& f) = 0;

protected:
    ~finding_events() = default;
};

// `spans` has room for an entry of each entry present.
std::int64_t inspect(const directory_view& v, host::far_array<body_span>& spans, finding_events& events);

}  // namespace vordant
