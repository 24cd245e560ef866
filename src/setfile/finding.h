// A finding of the integrity check: one departure from the format, with the facts of its kind.
//
// A finding is made by its kind's maker (finding::outside(...)) and read through the member of
// its kind (f.body for outside, f.pair for overlap): each kind names its own facts.
#pragma once

#include <cstdint>

namespace vordant {

enum class finding_kind : std::uint8_t {
    wrong_version,  // word: the version word, or missing when the file is too short to hold it
    bad_count,      // word: the entry count, or missing likewise
    cut_short,      // cut: entries whole in the file, and the count
    negative_addr,  // addr: the entry and its drvaddr
    small_drvsize,  // size: the entry, its drvsize and the body length it wraps to
    outside,        // body: the entry and its body's start and end
    past_reach,     // body likewise, in a file larger than 2^31 - 1 bytes: the body ends past that
    overlap,        // pair: the two entries; inside's body starts inside that of entry
    many_managers,  // managers: how many, and the first two of them
};

struct finding {
    // A header word that is not what the format holds.
    struct header_word {
        bool missing;  // the file is too short to hold it
        std::int32_t value;
    };
    struct directory_cut {
        std::int32_t present;  // entries whole in the file
        std::int32_t count;    // entries the count word says
    };
    struct entry_addr {
        std::int32_t entry;
        std::int32_t drvaddr;
    };
    struct entry_size {
        std::int32_t entry;
        std::uint16_t drvsize;
        std::uint16_t body_length;  // drvsize - 64, wrapped
    };
    struct body_place {
        std::int32_t entry;
        std::int64_t start;
        std::int64_t end;
    };
    struct body_pair {
        std::int32_t entry;   // the body that reaches furthest before
        std::int32_t inside;  // the body that starts inside it
    };
    struct manager_entries {
        std::int32_t count;
        std::int32_t first;
        std::int32_t second;
    };

    finding_kind kind = finding_kind::wrong_version;
    union {
        header_word word;  // wrong_version, bad_count
        directory_cut cut;
        entry_addr addr;
        entry_size size;
        body_place body;  // outside, past_reach
        body_pair pair;
        manager_entries managers;
    };

    finding() : word{true, 0} {}

    static finding wrong_version(std::uint16_t version)
    {
        finding f;
        f.word = {false, version};
        return f;
    }
    static finding no_version() { return finding(); }
    static finding bad_count(std::int16_t count)
    {
        finding f = of(finding_kind::bad_count);
        f.word = {false, count};
        return f;
    }
    static finding no_count()
    {
        finding f = of(finding_kind::bad_count);
        f.word = {true, 0};
        return f;
    }
    static finding cut_short(std::int32_t present, std::int32_t count)
    {
        finding f = of(finding_kind::cut_short);
        f.cut = {present, count};
        return f;
    }
    static finding negative_addr(std::int32_t entry, std::int32_t drvaddr)
    {
        finding f = of(finding_kind::negative_addr);
        f.addr = {entry, drvaddr};
        return f;
    }
    static finding small_drvsize(std::int32_t entry, std::uint16_t drvsize, std::uint16_t body_length)
    {
        finding f = of(finding_kind::small_drvsize);
        f.size = {entry, drvsize, body_length};
        return f;
    }
    // outside, or past_reach when `past_reach`.
    static finding body_outside(std::int32_t entry, std::int64_t start, std::int64_t end, bool past_reach)
    {
        finding f = of(past_reach ? finding_kind::past_reach : finding_kind::outside);
        f.body = {entry, start, end};
        return f;
    }
    static finding overlap(std::int32_t entry, std::int32_t inside)
    {
        finding f = of(finding_kind::overlap);
        f.pair = {entry, inside};
        return f;
    }
    static finding many_managers(std::int32_t count, std::int32_t first, std::int32_t second)
    {
        finding f = of(finding_kind::many_managers);
        f.managers = {count, first, second};
        return f;
    }

    // The same kind with the same facts.
    friend bool operator==(const finding& a, const finding& b)
    {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
        case finding_kind::wrong_version:
        case finding_kind::bad_count:
            return a.word.missing == b.word.missing && a.word.value == b.word.value;
        case finding_kind::cut_short:
            return a.cut.present == b.cut.present && a.cut.count == b.cut.count;
        case finding_kind::negative_addr:
            return a.addr.entry == b.addr.entry && a.addr.drvaddr == b.addr.drvaddr;
        case finding_kind::small_drvsize:
            return a.size.entry == b.size.entry && a.size.drvsize == b.size.drvsize &&
                   a.size.body_length == b.size.body_length;
        case finding_kind::outside:
        case finding_kind::past_reach:
            return a.body.entry == b.body.entry && a.body.start == b.body.start && a.body.end == b.body.end;
        case finding_kind::overlap:
            return a.pair.entry == b.pair.entry && a.pair.inside == b.pair.inside;
        case finding_kind::many_managers:
            break;
        }
        return a.managers.count == b.managers.count && a.managers.first == b.managers.first &&
               a.managers.second == b.managers.second;
    }

private:
    static finding of(finding_kind k)
    {
        finding f;
        f.kind = k;
        return f;
    }
};

}  // namespace vordant
