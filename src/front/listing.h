// The listing of a set file: one walk of it (front/list.cpp) told to one of its two writers, the
// text of --list or the JSON of --list --json (front/list_json.cpp), in what both show alike.
//
// Calling sequence: head() once, entry() for each entry read whole, found() for each finding in the
// order of the integrity check, end() once. Writers print through the listing's output, which
// owns the text not yet written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/traits.h"
#include "setfile/finding.h"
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

// A finding as the listing words it: its text with a % for each fact (%h in hex), the JSON form of
// its kind and facts (#d the fact d), and its facts.
struct finding_parts {
    const char* words;
    const char* json;
    std::int64_t facts[3];
};
finding_parts parts_of(const finding& f);

// "sound", or "not sound: N findings".
std::string verdict_text(long findings);

class listing_writer {
public:
    virtual void head(std::string_view path, const directory_view& v) = 0;
    virtual void entry(const shown_entry& s) = 0;
    virtual void found(const finding& f) = 0;
    // `uncovered`: the bytes that no body covers, or -1 when the check could not be made.
    virtual void end(std::int64_t uncovered, long findings) = 0;

protected:
    ~listing_writer() = default;
};

// The JSON document of --list --json.
class json_writer final : public listing_writer {
public:
    explicit json_writer(output& out) : out_(out) {}
    void head(std::string_view path, const directory_view& v) override;
    void entry(const shown_entry& s) override;
    void found(const finding& f) override;
    void end(std::int64_t uncovered, long findings) override;

private:
    // Ends the array of entries and begins that of the findings.
    void to_findings();
    // An item of the array: on a line of its own.
    line item();
    output& out_;
    bool first_ = true;      // no item of the array yet
    bool findings_ = false;  // the array of the findings begun
};

}  // namespace vordant
