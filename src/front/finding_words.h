// The integrity check as the front words it: a finding's text, which the listing and the long
// options' lines show, the JSON form of its kind and facts, and the verdict on the findings.
#pragma once

#include <cstdint>
#include <string>

#include "setfile/finding.h"
#include "text/line.h"

namespace vordant {

// A finding's parts: its text with a % for each fact (%h in hex), the JSON form of its kind and
// facts (#d the fact d), and its facts.
struct finding_parts {
    const char* words;
    const char* json;
    std::int64_t facts[3];
};
finding_parts parts_of(const finding& f);

// The text of a finding, without a "finding: " or a newline: its words, in which each % stands
// for the next of its facts (%h in hex, else in decimal).
line finding_words(const finding_parts& parts);
line finding_words(const finding& f);

// The verdict on the findings of a check: "sound", or "not sound: N findings".
std::string verdict_text(long findings);

}  // namespace vordant
