// Entries of a directory copy in near memory, a few at a time: the copy lies in far memory, and
// a far load (and, where they change, a far store) for each few entries costs a fraction of one
// for each entry, which on a slow 386 is much of what a large set file's rewrite costs.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "setfile/records.h"

namespace vordant {

class entry_chunk {
public:
    static constexpr std::int16_t size = 4;  // entries (320 bytes of the 4 KB stack on MS-DOS)

    // Loads the entries from `first` on: `size` of them, or fewer before `end`. Gives how many.
    std::int16_t load(const host::far_array<LIBRARY_HEADER>& copy, std::int16_t first, std::int16_t end);
    // Puts them back where they came from.
    void store(host::far_array<LIBRARY_HEADER>& copy) const;
    LIBRARY_HEADER& operator[](std::int16_t j) { return e_[j]; }

private:
    LIBRARY_HEADER e_[size];
    std::int16_t first_ = 0;
    std::int16_t count_ = 0;
};

}  // namespace vordant
