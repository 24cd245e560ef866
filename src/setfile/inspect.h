// The integrity check of a set file: every departure from the format that a listing names.
//
// inspect() walks a directory already read and reports each finding through `report`, in a fixed
// order: the version word, the entry count, a directory cut short, then entry by entry a negative
// drvaddr, a drvsize below 64 and a body outside the file, then overlapping bodies (in the order
// of their starts), then more than one manager entry. It returns the bytes that no body, no header
// and no directory entry covers, which the format allows.
#pragma once

#include <cstdint>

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
    overlap,        // first, second: the entries; second's body starts inside first's
    many_managers,  // x: how many; first, second: the first two of them
};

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

// A body's place, for the search for overlaps.
struct body_span {
    std::int64_t start;
    std::int64_t end;
    std::int32_t entry;
};

bool is_manager_name(const std::array<char, 8>& shortname);

template <class Report>
std::int64_t inspect(const directory_view& v, host::far_array<body_span>& spans, Report&& report)
{
    if (!v.has_version)
        report(finding{finding_kind::wrong_version, -1});
    else if (v.version != SET_VERSION)
        report(finding{finding_kind::wrong_version, 0, 0, v.version});
    if (!v.has_count)
        report(finding{finding_kind::bad_count, -1});
    else if (v.count < 0 || v.count > MAX_ENTRIES)
        report(finding{finding_kind::bad_count, 0, 0, v.count});
    else if (v.present < v.count)
        report(finding{finding_kind::cut_short, 0, 0, v.present, v.count});

    std::int32_t nspans = 0, managers = 0, first_manager = -1, second_manager = -1;
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = v.entries->get(static_cast<std::size_t>(i));
        const std::int64_t len = body_length(e);
        if (e.drvaddr < 0) report(finding{finding_kind::negative_addr, i, 0, e.drvaddr});
        if (e.dh.drvsize < 64) report(finding{finding_kind::small_drvsize, i, 0, e.dh.drvsize, len});
        if (e.drvaddr >= 0 && len > 0) {
            if (e.drvaddr + len > v.length)
                report(finding{finding_kind::outside, i, 0, e.drvaddr, e.drvaddr + len});
            spans.put(static_cast<std::size_t>(nspans++), body_span{e.drvaddr, e.drvaddr + len, i});
        }
        if (is_manager_name(e.shortname)) {
            ++managers;
            if (first_manager < 0)
                first_manager = i;
            else if (second_manager < 0)
                second_manager = i;
        }
    }

    // The bodies by their starts (shell sort, in place in the far block), then one sweep.
    for (std::int32_t gap = nspans / 2; gap > 0; gap /= 2) {
        for (std::int32_t i = gap; i < nspans; ++i) {
            const body_span s = spans.get(static_cast<std::size_t>(i));
            std::int32_t j = i;
            for (; j >= gap; j -= gap) {
                const body_span t = spans.get(static_cast<std::size_t>(j - gap));
                if (t.start < s.start || (t.start == s.start && t.entry < s.entry)) break;
                spans.put(static_cast<std::size_t>(j), t);
            }
            spans.put(static_cast<std::size_t>(j), s);
        }
    }
    // One sweep: overlaps between bodies, and the bytes that the header words, the directory and
    // the bodies hold together.
    std::int64_t head =
        (v.has_version ? 2 : 0) + (v.has_count ? 2 : 0) + 80 * static_cast<std::int64_t>(v.present);
    if (head > v.length) head = v.length;
    std::int64_t reach = 0, held = head, held_reach = head;
    std::int32_t reach_entry = -1;
    for (std::int32_t i = 0; i < nspans; ++i) {
        const body_span s = spans.get(static_cast<std::size_t>(i));
        if (reach_entry >= 0 && s.start < reach) report(finding{finding_kind::overlap, reach_entry, s.entry});
        if (s.end > reach) {
            reach = s.end;
            reach_entry = s.entry;
        }
        const std::int64_t from = s.start > held_reach ? s.start : held_reach;
        const std::int64_t to = s.end < v.length ? s.end : v.length;
        if (to > from) held += to - from;
        if (to > held_reach) held_reach = to;
    }
    if (managers > 1) report(finding{finding_kind::many_managers, first_manager, second_manager, managers});
    return v.length - held;
}

}  // namespace vordant
