// The rules of an entry's body, which the listing, the extraction and every rewrite follow: where
// a body may lie, and what makes an entry's body unfit to be read.
#pragma once

#include <cstdint>

#include "setfile/finding.h"
#include "setfile/records.h"

namespace vordant {

// The end of what a body may reach: 2^31 - 1.
constexpr std::int64_t body_reach = 0x7FFFFFFF;

// What the rules find of one entry's body, in the order the listing gives them: a negative
// drvaddr, a drvsize below 64 (its body length wraps), a body that does not lie within the file
// and below 2^31 (a body starts at a 32-bit drvaddr, and the copy of bodies counts its offsets in
// 32 bits). A body with a negative drvaddr is not placed, so there are two findings at most.
struct body_findings {
    finding found[2];
    int count = 0;
};

// The findings of entry i's body, in a file of `length` bytes.
inline body_findings body_findings_of(const LIBRARY_HEADER& e, std::int32_t i, std::int64_t length)
{
    body_findings r;
    const std::uint16_t len = body_length(e);
    if (e.drvaddr < 0) r.found[r.count++] = finding::negative_addr(i, e.drvaddr);
    if (e.dh.drvsize < 64) r.found[r.count++] = finding::small_drvsize(i, e.dh.drvsize, len);
    const std::int64_t end = static_cast<std::int64_t>(e.drvaddr) + len;
    if (e.drvaddr >= 0 && len > 0 && (end > length || end > body_reach))
        r.found[r.count++] = finding::body_outside(i, e.drvaddr, end, end <= length);
    return r;
}

}  // namespace vordant
