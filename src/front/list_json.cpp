// The listing of vordant --list --json: one JSON document of what the text shows, the fields of
// each entry and each finding named. Each piece is written from a form (fill), so that the
// document's shape is data rather than code.
#include "front/list_json.h"

#include <string_view>

#include "base/utf8.h"
#include "text/line.h"

namespace vordant {

namespace {

// A number that a document gives as null.
constexpr std::int64_t no_number = INT64_MIN;

// A JSON string: a quote and a backslash escaped, a control character as \u00XX, and a byte
// that is not part of well-formed UTF-8 (a path's byte of a code page) as U+FFFD.
void quoted(line& l, std::string_view s)
{
    constexpr const char* digits = "0123456789abcdef";
    l.text("\"");
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s[0]);
        const std::size_t n = c < 0x20 ? 0 : utf8::sequence_at(s);
        if (c < 0x20) {
            const char escaped[] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 15]};
            l.text(std::string_view(escaped, sizeof escaped));
        } else if (n == 0) {
            l.text("\\ufffd");
        } else {
            if (c == '"' || c == '\\') l.text("\\");
            l.text(s.substr(0, n));
        }
        s.remove_prefix(n ? n : 1);
    }
    l.text("\"");
}

// A piece of the document from its form: the form as it stands, but #d is the number d (null when
// it is no_number), $d the text d as a JSON string, and ?d true or false as the number d is other
// than 0 or not.
void fill(line& l, const char* form, const std::int64_t* numbers, const std::string_view* texts)
{
    for (const char* p = form; *p; ++p) {
        const char* q = p;
        while (*q && *q != '#' && *q != '$' && *q != '?')
            ++q;
        l.text(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (!*q) return;
        const int d = q[1] - '0';
        if (*q == '$')
            quoted(l, texts[d]);
        else if (*q == '?')
            l.text(numbers[d] ? "true" : "false");
        else if (numbers[d] == no_number)
            l.text("null");
        else
            l.num(numbers[d]);
        p = q + 1;
    }
}

}  // namespace

line json_writer::item()
{
    line l(first_ ? "\n" : ",\n");
    first_ = false;
    return l;
}

void json_writer::head(std::string_view path, const directory_view& v)
{
    const std::int64_t numbers[] = {v.length, v.has_version ? v.version : no_number,
                                    v.has_count ? v.count : no_number};
    line l;
    fill(l, "{\"path\":$0,\"length\":#0,\"version\":#1,\"count\":#2,\n\"entries\":[", numbers, &path);
    out_.put(l.so_far());
}

void json_writer::entry(const shown_entry& s)
{
    line l = item();
    fill(l,
         s.manager ? "{\"index\":#0,\"reported\":?4,\"short_name\":$0,\"drvsize\":#1,\"body_length\":#2,"
                     "\"drvaddr\":#3,\"date\":$1,\"time\":$2,\"class\":$3,\"manager\":{\"family\":$4,"
                     "\"version\":$5},\"long_name\":$6}"
                   : "{\"index\":#0,\"reported\":?4,\"short_name\":$0,\"drvsize\":#1,\"body_length\":#2,"
                     "\"drvaddr\":#3,\"date\":$1,\"time\":$2,\"class\":$3,\"manager\":null,\"long_name\":$6}",
         s.number, s.text);
    out_.put(l.so_far());
}

void json_writer::to_findings()
{
    if (findings_) return;
    out_.put(first_ ? "],\n\"findings\":[" : "\n],\n\"findings\":[");
    first_ = true;
    findings_ = true;
}

void json_writer::found(const finding_parts& parts)
{
    to_findings();
    const line text = finding_words(parts);
    const std::string_view texts[] = {text.so_far()};
    line l = item();
    l.text("{\"kind\":\"");
    fill(l, parts.json, parts.facts, texts);
    fill(l, ",\"text\":$0}", nullptr, texts);
    out_.put(l.so_far());
}

void json_writer::end(std::int64_t uncovered, long findings)
{
    // The check could not be made (and so found nothing): the document ends without it.
    if (uncovered < 0) {
        out_.put(first_ ? "]" : "\n]");
        out_.put(",\n\"findings\":null,\"uncovered\":null,\"sound\":false,\"verdict\":null}\n");
        return;
    }
    to_findings();
    const std::string verdict = verdict_text(findings);
    const std::string_view texts[] = {verdict};
    const std::int64_t numbers[] = {uncovered, findings == 0};
    line l(first_ ? "" : "\n");
    fill(l, "],\n\"uncovered\":#0,\"sound\":?1,\"verdict\":$0}\n", numbers, texts);
    out_.put(l.so_far());
}

}  // namespace vordant
