// The edit plan over a set file's directory copy: each entry kept, taken out, replaced or added,
// and where its body comes from. Entries taken out are only marked; compact() squeezes them out
// of the copy in one pass, which every edit runs before the new set file is written.
//
// It changes the directory copy, which the set_file owns, and owns the marks and the origins of
// the bodies (a far block). Calling sequence: start() once the set file is read; with_origins()
// where bodies come from driver files; take_out, put and append; compact(). Only with_origins
// (no memory) and append (no room) can fail, and each leaves the plan as it was.
#pragma once

#include <cstdint>

#include "host/far_memory.h"
#include "setfile/records.h"
#include "setfile/set_file.h"

namespace vordant {

class directory_plan {
public:
    // The body of an entry comes from the set file being read, or from driver file k - 1.
    static constexpr std::uint16_t own_body = 0;

    explicit directory_plan(set_file& set) : set_(set) {}
    // Over the set file's copy as it has been read, every entry kept.
    void start()
    {
        count_ = set_.count();
        taken_ = 0;
        __builtin_memset(gone_, 0, sizeof gone_);
    }
    // Room for where each body comes from, for a plan that takes bodies from driver files: false
    // when that memory cannot be had.
    [[nodiscard]] bool with_origins() { return origin_.allocate(static_cast<std::size_t>(set_.room())); }
    // The entries of the copy, those taken out included, until compact().
    std::int16_t count() const { return count_; }
    // The entries that go on.
    std::int16_t kept() const { return static_cast<std::int16_t>(count_ - taken_); }
    bool taken_out(std::int16_t i) const { return gone_[i >> 3] & (1 << (i & 7)); }
    LIBRARY_HEADER get(std::int16_t i) const { return set_.directory().get(static_cast<std::size_t>(i)); }
    void take_out(std::int16_t i);
    void put(std::int16_t i, const LIBRARY_HEADER& e, std::uint16_t origin = own_body);
    // False when the copy has no room for one more, or the set file would hold more than 818. (A
    // full copy is squeezed first, so indices of entries behind one taken out change then.)
    [[nodiscard]] bool append(const LIBRARY_HEADER& e, std::uint16_t origin = own_body);
    // The entries taken out leave the copy; those that stay keep their order, and the slots
    // behind them are empty.
    void compact();
    // After compact(): the k-th of the provisional entries behind the plan's, which the new set
    // file holds where the edit writes it with room for them (an update's new entry).
    void put_provisional(std::int16_t k, const LIBRARY_HEADER& e)
    {
        set_.directory().put(static_cast<std::size_t>(count_ + k), e);
    }
    // Where each body comes from; empty where every body is the set file's own.
    const host::far_array<std::uint16_t>& origins() const { return origin_; }

private:
    set_file& set_;
    std::int16_t count_ = 0;
    std::int16_t taken_ = 0;
    std::uint8_t gone_[(MAX_ENTRIES + 1 + 7) / 8];  // a bit an entry: taken out (cleared by start())
    host::far_array<std::uint16_t> origin_;
};

}  // namespace vordant
