// vordant --list: every entry of a set file, then the integrity check. It only reads: no lock, no
// question, no TBN.DYN. The one walk of the set file, which asks each fact once and tells it to
// the writer of the text (front/list_text.cpp) or of the JSON (front/list_json.cpp).
#include "front/list.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "front/failures.h"
#include "front/finding_words.h"
#include "front/list_json.h"
#include "front/list_text.h"
#include "front/listing.h"
#include "host/process.h"
#include "host/recovery.h"
#include "images/driver_header.h"
#include "images/families.h"
#include "setfile/integrity.h"
#include "setfile/manager_policy.h"
#include "setfile/places.h"
#include "setfile/set_file.h"
#include "text/line.h"

namespace vordant {

namespace {

void two_at(char* at, unsigned v)
{
    at[0] = static_cast<char>('0' + v / 10 % 10);
    at[1] = static_cast<char>('0' + v % 10);
}

// The field `p`, `n` bytes, from `from` up to its first NUL (`to_nul`) or its end, stored at `at`.
std::string_view show(char*& at, const char* p, std::size_t n, std::size_t from, bool to_nul)
{
    char* const begin = at;
    for (std::size_t k = from; k < n && !(to_nul && p[k] == '\0'); ++k)
        *at++ = p[k] >= 0x20 && p[k] < 0x7F ? p[k] : '.';
    while (at > begin && at[-1] == ' ')
        --at;
    return std::string_view(begin, static_cast<std::size_t>(at - begin));
}

// A text field from its first printable character up to its first NUL.
std::string_view show_field(char*& at, const char* p, std::size_t n)
{
    std::size_t from = 0;
    while (from < n && p[from] >= 0 && p[from] < 0x20)
        ++from;
    return show(at, p, n, from, true);
}

// The entry `e`, at index `i`, as the listing shows it; `family` the one its name bears (null for
// an ordinary driver), `reported` when it is the entry that a check reports.
void shown(shown_entry& s, std::int32_t i, const LIBRARY_HEADER& e, const manager_family* family,
           bool reported)
{
    s.number[shown_entry::index] = i;
    s.number[shown_entry::drvsize] = e.dh.drvsize;
    s.number[shown_entry::body_length] = body_length(e);
    s.number[shown_entry::drvaddr] = e.drvaddr;
    s.number[shown_entry::reported] = reported;
    char* at = s.stored;
    s.text[shown_entry::short_name] = show(at, e.shortname.data(), 8, 0, false);
    // The date and the time, each part two digits as its bits give it (the year four).
    char* const date = at;
    char* const time = date + 10;
    const unsigned d = e.date, t = e.time, year = 1980 + (d >> 9);
    const unsigned part[] = {year / 100, year, (d >> 5) & 15, d & 31, t >> 11, (t >> 5) & 63, (t & 31) * 2};
    static const std::uint8_t part_at[] = {0, 2, 5, 8, 10, 13, 16};
    std::copy_n("    -  -    :  :  ", 18, date);
    for (std::size_t k = 0; k < sizeof part_at; ++k)
        two_at(date + part_at[k], part[k]);
    s.text[shown_entry::date] = std::string_view(date, 10);
    s.text[shown_entry::time] = std::string_view(time, 8);
    at = time + 8;
    s.text[shown_entry::class_name] = show_field(at, e.dh.class_.data(), e.dh.class_.size());
    s.text[shown_entry::long_name] =
        show_field(at, reinterpret_cast<const char*>(e.dh.longname.data()), e.dh.longname.size());
    // The family and the version as the check reports them.
    s.manager = family != nullptr;
    if (family) {
        s.version_text = version_text(e.dh.quildor_version);
        s.text[shown_entry::family] = cut_at_blank(std::string_view(family->shortname, 8));
        s.text[shown_entry::version] = s.version_text;
    }
}

}  // namespace

int run_list(const std::string& path, bool as_json)
{
    set_file file;
    if (!file.open(path, {purpose::look})) {
        report(file.failed());
        return 1;
    }
    const directory_view v = file.view();
    output out;
    text_writer text(out);
    json_writer json(out);
    listing_writer& w = as_json ? static_cast<listing_writer&>(json) : text;
    w.head(path, v);
    check_report mark;
    shown_entry s;
    for (std::int32_t i = 0; i < v.present; ++i) {
        const LIBRARY_HEADER e = file.directory().get(static_cast<std::size_t>(i));
        const manager_family* family = family_named(e.shortname);
        shown(s, i, e, family, mark.reported(family));
        w.entry(s);
    }
    // Each finding to the writer, counted for the verdict.
    class tally final : public finding_events {
    public:
        explicit tally(listing_writer& to) : w(to) {}
        void found(const finding& x) override
        {
            ++findings;
            w.found(parts_of(x));
        }
        listing_writer& w;
        long findings = 0;
    } count(w);
    const check_result checked = inspect(file, count);
    const bool whole = checked.what == outcome::done;
    w.end(whole ? checked.uncovered : -1, count.findings);
    if (!whole) {
        out.flush();
        report(checked.failed);
        return 1;
    }
    return count.findings == 0 ? 0 : 1;
}

}  // namespace vordant
