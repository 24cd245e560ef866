// Heap blocks of the host layer, the same on every host.
#include <cstdlib>

#include "host/host.h"
#include "host/seam.h"

namespace host {

void block_free::operator()(void* p) const noexcept { std::free(p); }

void* alloc_raw(std::size_t bytes, bool zeroed)
{
    if (seam::fail("alloc")) return nullptr;
    if (bytes == 0) bytes = 1;  // an empty block is still a block
    return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
}

}  // namespace host
