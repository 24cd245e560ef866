// The edit plan over a directory copy, and the one loop that squeezes out what it takes out.
#include "setfile/plan.h"

namespace vordant {

void directory_plan::take_out(std::int16_t i)
{
    if (taken_out(i)) return;
    gone_[i >> 3] = static_cast<std::uint8_t>(gone_[i >> 3] | (1 << (i & 7)));
    ++taken_;
}

void directory_plan::put(std::int16_t i, const LIBRARY_HEADER& e, std::uint16_t origin)
{
    set_.directory().put(static_cast<std::size_t>(i), e);
    if (origin_) origin_.put(static_cast<std::size_t>(i), origin);
}

bool directory_plan::append(const LIBRARY_HEADER& e, std::uint16_t origin)
{
    // The slots of entries taken out are given back when the copy is full.
    if (count_ >= set_.room()) compact();
    if (count_ >= set_.room() || kept() >= MAX_ENTRIES) return false;
    put(count_++, e, origin);
    return true;
}

void directory_plan::compact()
{
    if (taken_ == 0) return;
    // Each run of entries that stay moves down in one copy, its origins with it.
    host::far_array<LIBRARY_HEADER>& copy = set_.directory();
    std::int16_t k = 0;
    for (std::int16_t i = 0; i < count_;) {
        if (taken_out(i)) {
            ++i;
            continue;
        }
        // The next entry taken out, eight entries at a time where none of them is.
        std::int16_t end = static_cast<std::int16_t>(i + 1);
        while (end < count_ && !taken_out(end))
            end = static_cast<std::int16_t>((end & 7) == 0 && gone_[end >> 3] == 0 ? end + 8 : end + 1);
        if (end > count_) end = count_;
        const auto n = static_cast<std::size_t>(end - i);
        host::far_move(copy.bytes_mut(), k * sizeof(LIBRARY_HEADER), i * sizeof(LIBRARY_HEADER),
                       n * sizeof(LIBRARY_HEADER));
        if (origin_) host::far_move(origin_.bytes_mut(), k * 2u, i * 2u, n * 2);
        k = static_cast<std::int16_t>(k + (end - i));
        i = end;
    }
    for (std::int16_t i = k; i < count_; ++i) {
        copy.put(static_cast<std::size_t>(i), LIBRARY_HEADER{});
        if (origin_) origin_.put(static_cast<std::size_t>(i), own_body);
    }
    __builtin_memset(gone_, 0, sizeof gone_);
    count_ = k;
    taken_ = 0;
}

}  // namespace vordant
