// The open files of the host layer: a system handle and this layer's position for each.
#pragma once

#include <array>
#include <cstdint>

#include "host/host.h"

namespace host {

// Reads and writes are positioned, so a seek only sets the position kept here.
template <class Handle>
class slot_table {
public:
    struct slot {
        Handle h{};
        std::int64_t pos = 0;
        bool open = false;
    };

    // A handle of this layer for h, or no_file when all are taken (h is then the caller's to close).
    file take(Handle h)
    {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i].open) {
                slots_[i] = {h, 0, true};
                return static_cast<file>(i);
            }
        }
        return no_file;
    }

    slot* find(file f)
    {
        if (f < 0 || static_cast<std::size_t>(f) >= slots_.size() || !slots_[f].open) return nullptr;
        return &slots_[f];
    }

    void release(file f)
    {
        if (slot* s = find(f)) *s = slot{};
    }

    bool seek(file f, std::int64_t offset)
    {
        slot* s = find(f);
        if (!s || offset < 0) return false;
        s->pos = offset;
        return true;
    }

private:
    std::array<slot, 8> slots_;
};

}  // namespace host
