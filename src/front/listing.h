// The listing of a set file: one walk of it (front/list.cpp) that asks each fact once and tells
// it to one of two writers behind one interface, the text of --list (front/list_text.cpp) or the
// JSON of --list --json (front/list_json.cpp), with the output that both write to.
//
// Calling sequence: head() once, entry() for each entry read whole, found() for each finding in the
// order of the integrity check, end() once. Writers print through the listing's output, which
// owns the text not yet written; they call nothing of the walk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "front/finding_words.h"
#include "host/traits.h"
#include "setfile/integrity.h"
#include "setfile/records.h"
#include "text/line.h"

namespace vordant {

// The listing goes out in pieces: one write for many lines. (On the heap: MS-DOS's stack is
// 4 KB in all.)
class output {
public:
    static constexpr std::size_t piece = host::output_piece_bytes;
    output() { pending_.reserve(piece); }
    output(const output&) = delete;
    output& operator=(const output&) = delete;
    ~output() { flush(); }
    void put(std::string_view text);
    void flush();

private:
    std::string pending_;
};

// An entry as the listing shows it: its numbers and its texts, in the order that the JSON form of
// an entry takes them. A text field shows printable ASCII alone, each other byte as '.', without
// the blanks that end it; the class and the long name from their first byte that is no control
// character to their first NUL.
struct shown_entry {
    enum number { index, drvsize, body_length, drvaddr, reported, numbers };
    enum text { short_name, date, time, class_name, family, version, long_name, texts };
    std::int64_t number[numbers] = {};  // reported: 1 for the entry that a check reports, marked '*'
    std::string_view text[texts];       // date "1993-01-01" and time "12:00:00", each part as its
                                        // bits give it; family and version those of a manager
    bool manager = false;               // the entry is a manager's: family and version name it
    char stored[8 + 10 + 8 + 14 + 38];  // the texts but the family and the version
    std::string version_text;
};

class listing_writer {
public:
    virtual void head(std::string_view path, const directory_view& v) = 0;
    virtual void entry(const shown_entry& s) = 0;
    // A finding by its parts (front/finding_words.h), which the writer words.
    virtual void found(const finding_parts& parts) = 0;
    // `uncovered`: the bytes that no body covers, or -1 when the check could not be made.
    virtual void end(std::int64_t uncovered, long findings) = 0;

protected:
    ~listing_writer() = default;
};

}  // namespace vordant
