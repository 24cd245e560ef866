// A strict reader of JSON documents for the tests: what --list --json prints must be valid JSON
// (no raw control character, well-formed UTF-8, one value, no key twice), and its values read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace json {

// Turns a JSON text into a tree of values by recursive descent. `document` starts `read`, which
// picks the kind of value from the next byte and calls itself for array items and object members;
// keys and text values go through `string`. These steps share one position, which only moves
// forward, and one error text, so a reader serves for a single document. The tree holds copies of
// its strings and can outlive both the reader and the text.
struct value {
    enum class type { null, boolean, number, string, array, object } is = type::null;
    bool truth = false;
    std::int64_t number = 0;  // integers only: the documents hold no other numbers
    std::string text;
    std::vector<value> items;
    std::map<std::string, value> members;
    // `members` sorts by key and so loses the document's order: {"b":1,"a":2} gives b, a here but
    // a, b there.
    std::vector<std::string> keys;  // the members' keys in their order

    bool null() const { return is == type::null; }
    // The member `key`; a null value when there is none.
    const value& operator[](const std::string& key) const
    {
        // Static, so that the returned reference stays valid and a chain such as v["a"]["b"] gives
        // null when "a" is missing. A missing key and a null member look alike here;
        // `members.count` tells them apart.
        static const value none;
        const auto it = members.find(key);
        return it == members.end() ? none : it->second;
    }
};

class reader {
public:
    // Only a view is kept: the text must stay alive and unchanged until `document` has returned.
    explicit reader(std::string_view s) : s_(s) {}

    // The document's one value, or nothing when it is no valid JSON; `error` says where.
    std::optional<value> document()
    {
        value v;
        if (!read(v)) return std::nullopt;
        blanks();
        if (at_ != s_.size()) return fail("text after the value");
        return v;
    }
    std::string error;

private:
    std::nullopt_t fail(const std::string& why)
    {
        // The first failure wins: callers that fail because an inner step did leave its more exact
        // text alone. Where a bool is due they write `fail(...), false`.
        if (error.empty()) error = why + " at byte " + std::to_string(at_);
        return std::nullopt;
    }
    void blanks()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }
    bool take(char c)
    {
        blanks();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w)
    {
        // Near the end `substr` gives a shorter piece, which is then unequal. The position stays
        // put on a mismatch, so `read` can try one word after another.
        if (s_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    // `c` is no surrogate and at most 0x10FFFF, as `string` ensures. U+00E9 takes two bytes: 0xE9
    // >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
    static void put_utf8(std::string& out, std::uint32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    bool hex4(std::uint32_t& c)
    {
        if (at_ + 4 > s_.size()) return false;
        c = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[at_++];
            const int d = h >= '0' && h <= '9'   ? h - '0'
                          : h >= 'a' && h <= 'f' ? h - 'a' + 10
                          : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                 : -1;
            if (d < 0) return false;
            c = c * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }
    bool string(std::string& out)
    {
        if (!take('"')) return fail("no string"), false;
        while (at_ < s_.size() && s_[at_] != '"') {
            const auto c = static_cast<unsigned char>(s_[at_]);
            if (c < 0x20) return fail("a raw control character in a string"), false;
            if (c != '\\') {
                const std::size_t n = utf8::sequence_at(s_.substr(at_));
                if (n == 0) return fail("a byte that is no UTF-8"), false;
                out.append(s_.substr(at_, n));
                at_ += n;
                continue;
            }
            if (++at_ >= s_.size()) break;
            const char e = s_[at_++];
            const std::string_view simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const std::size_t k = simple.find(e); k != std::string_view::npos) {
                out += meant[k];
                continue;
            }
            std::uint32_t u = 0;
            if (e != 'u' || !hex4(u)) return fail("a bad escape"), false;
            if (u >= 0xD800 && u < 0xDC00) {
                std::uint32_t low = 0;
                if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return fail("a lone surrogate"), false;
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                return fail("a lone surrogate"), false;
            }
            put_utf8(out, u);
        }
        if (at_ >= s_.size()) return fail("a string without its end"), false;
        ++at_;
        return true;
    }
    bool read(value& v)
    {
        blanks();
        if (at_ >= s_.size()) return fail("no value"), false;
        const char c = s_[at_];
        if (c == '{') {
            ++at_;
            v.is = value::type::object;
            if (take('}')) return true;
            do {
                std::string key;
                value m;
                // A failed `string` or `read` has already set its own error, so "a bad member"
                // shows only when the colon is missing.
                if (!string(key) || !take(':') || !read(m)) return fail("a bad member"), false;
                if (v.members.count(key)) return fail("the key " + key + " twice"), false;
                v.keys.push_back(key);
                v.members.emplace(key, std::move(m));
            } while (take(','));
            return take('}') || (fail("an object without its end"), false);
        }
        if (c == '[') {
            ++at_;
            v.is = value::type::array;
            if (take(']')) return true;
            do {
                value item;
                if (!read(item)) return false;
                v.items.push_back(std::move(item));
            } while (take(','));
            return take(']') || (fail("an array without its end"), false);
        }
        if (c == '"') {
            v.is = value::type::string;
            return string(v.text);
        }
        if (word("true") || word("false")) {
            v.is = value::type::boolean;
            v.truth = s_[at_ - 4] == 't';  // "true", not "alse"
            return true;
        }
        // Nothing is set for null: `v` must come in fresh, as each caller passes it.
        if (word("null")) return true;
        const std::size_t from = at_;
        if (at_ < s_.size() && s_[at_] == '-') ++at_;
        const std::size_t digits = at_;
        while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9')
            ++at_;
        // No digits means a lone minus or a byte that begins no value, such as the "]" in "[1,]".
        // A zero may stand alone, as in 0 or -0, but not lead: 01 is refused.
        if (at_ == digits || (s_[digits] == '0' && at_ - digits > 1)) return fail("no value"), false;
        if (at_ < s_.size() && (s_[at_] == '.' || s_[at_] == 'e' || s_[at_] == 'E'))
            return fail("a number that is no integer"), false;
        v.is = value::type::number;
        v.number = std::stoll(std::string(s_.substr(from, at_ - from)));
        return true;
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

}  // namespace json
