// The integrity check of a set file's directory, and the manager names that it counts.
#include "setfile/integrity.h"

#include <string_view>

#include "images/driver_header.h"
#include "images/families.h"

namespace vordant {

std::int64_t inspect(const directory_view& v, host::far_array<body_span>& spans, finding_events& events)
{
    const auto note = [&](const finding& f) { events.found(f); };  // each finding to the caller
    if (!v.has_version)
        note(finding::no_version());
    else if (v.version != SET_VERSION)
        note(finding::wrong_version(v.version));
    if (!v.has_count)
        note(finding::no_count());
    else if (v.count < 0 || v.count > MAX_ENTRIES)
        note(finding::bad_count(v.count));
    else if (v.present < v.count)
        note(finding::cut_short(v.present, v.count));

    std::int32_t nspans = 0, managers = 0, first_manager = -1, second_manager = -1;
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = v.entries->get(static_cast<std::size_t>(i));
        const std::uint32_t len = body_length(e);
        const body_findings body = body_findings_of(e, i, v.length);
        for (int k = 0; k < body.count; ++k)
            note(body.found[k]);
        if (e.drvaddr >= 0 && len > 0) {
            const auto start = static_cast<std::uint32_t>(e.drvaddr);
            spans.put(static_cast<std::size_t>(nspans++), body_span{start, start + len, i});
        }
        if (family_named(e.shortname)) {
            ++managers;
            if (first_manager < 0)
                first_manager = i;
            else if (second_manager < 0)
                second_manager = i;
        }
    }

    // The bodies by their starts (shell sort, in place in the far block; bodies in the usual order
    // are seen to be sorted in one pass), then one sweep for the
    // overlaps between bodies and for the bytes that the header words, the directory and the
    // bodies hold together.
    bool sorted = true;
    for (std::int32_t i = 1; i < nspans && sorted; ++i) {
        const body_span a = spans.get(static_cast<std::size_t>(i - 1)),
                        b = spans.get(static_cast<std::size_t>(i));
        sorted = a.start < b.start || (a.start == b.start && a.entry < b.entry);
    }
    for (std::int32_t gap = sorted ? 0 : nspans / 2; gap > 0; gap /= 2) {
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
    std::int64_t head =
        (v.has_version ? 2 : 0) + (v.has_count ? 2 : 0) + 80 * static_cast<std::int64_t>(v.present);
    if (head > v.length) head = v.length;
    const std::uint32_t file_end = v.length > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<std::uint32_t>(v.length);
    std::uint32_t reach = 0, held_reach = static_cast<std::uint32_t>(head);
    std::int64_t held = head;
    std::int32_t reach_entry = -1;
    for (std::int32_t i = 0; i < nspans; ++i) {
        const body_span s = spans.get(static_cast<std::size_t>(i));
        if (reach_entry >= 0 && s.start < reach) note(finding::overlap(reach_entry, s.entry));
        if (s.end > reach) {
            reach = s.end;
            reach_entry = s.entry;
        }
        const std::uint32_t from = s.start > held_reach ? s.start : held_reach;
        const std::uint32_t to = s.end < file_end ? s.end : file_end;
        if (to > from) {
            held += to - from;
            held_reach = to;
        }
    }
    if (managers > 1) note(finding::many_managers(managers, first_manager, second_manager));
    return v.length - held;
}

}  // namespace vordant
