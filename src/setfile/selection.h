// The entries that a library run takes from a set file (--extract, --delete): those of the short
// names given, compared in any case, or those of the indices given, as --list numbers them from 0;
// every entry when nothing is given.
//
// Each name or index is an item, in the order given. takes() is asked for each entry in
// directory order, and marks every item that selects it; an item that selected none is missing
// afterwards. An entry that two items select is taken once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "setfile/record_list.h"

namespace vordant {

class entry_selection {
public:
    void add_name(const std::array<char, 8>& name) { items_.push_back({name, -1, false}); }
    void add_index(std::int32_t index) { items_.push_back({{}, index, false}); }
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    // Whether entry `index`, of short name `name`, is taken.
    bool takes(std::int32_t index, const std::array<char, 8>& name);
    // Whether item k selected no entry.
    bool missing(std::size_t k) const { return !items_[k].found; }
    bool any_missing() const;
    // The short name of item k (a name's item).
    std::array<char, 8> name(std::size_t k) const { return items_[k].name; }

private:
    struct item {
        std::array<char, 8> name;
        std::int32_t index;  // -1 for a name
        bool found;
    };
    record_list<item> items_;
};

}  // namespace vordant
