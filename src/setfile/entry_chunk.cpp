// Entries of a directory copy loaded into near memory and stored back, a chunk at a time.
#include "setfile/entry_chunk.h"

namespace vordant {

std::int16_t entry_chunk::load(const host::far_array<LIBRARY_HEADER>& copy, std::int16_t first,
                               std::int16_t end)
{
    first_ = first;
    count_ = static_cast<std::int16_t>(end - first < size ? end - first : size);
    host::far_load(copy.bytes(), static_cast<std::size_t>(first) * sizeof(LIBRARY_HEADER), e_,
                   static_cast<std::size_t>(count_) * sizeof(LIBRARY_HEADER));
    return count_;
}

void entry_chunk::store(host::far_array<LIBRARY_HEADER>& copy) const
{
    host::far_store(copy.bytes_mut(), static_cast<std::size_t>(first_) * sizeof(LIBRARY_HEADER), e_,
                    static_cast<std::size_t>(count_) * sizeof(LIBRARY_HEADER));
}

}  // namespace vordant
