// Opening a set file and reading its directory into the copy.
#include "setfile/set_file.h"

#include "text/print.h"
#include "text/tables.h"

namespace vordant {

bool set_file::start_empty(std::int16_t room)
{
    version_ = SET_VERSION;
    count_ = read_ = 0;
    room_ = room;
    return directory_.allocate(static_cast<std::size_t>(room));
}

bool set_file::open(const places& at, std::int16_t room)
{
    file_ = host::open_read(at.found);
    if (!file_) {
        err(E_CANNOT_OPEN, {at.set_file});
        return false;
    }
    if (!file_.seek(0) || file_.read(&version_, 2) != 2 || version_ != SET_VERSION) {
        err(E_IMPROPER_VERSION, {at.set_file});
        return false;
    }
    if (!file_.seek(2) || file_.read(&count_, 2) != 2) {
        err(E_CANNOT_READ, {at.set_file});
        return false;
    }
    // The copy of N + 1 entries must stay below 64 KB; a negative count is refused the same way.
    room_ = static_cast<std::int16_t>(count_ + room > MAX_ENTRIES + 1 ? MAX_ENTRIES + 1 : count_ + room);
    if (count_ < 0 || count_ > MAX_ENTRIES || !directory_.allocate(static_cast<std::size_t>(room_), false)) {
        err(E_NO_MEMORY);
        return false;
    }
    // The whole directory in one read; only the slots that it does not fill are cleared.
    file_.seek(4);
    const std::int64_t got =
        file_.read_far(directory_.bytes_mut(), 0, sizeof(LIBRARY_HEADER) * static_cast<std::size_t>(count_));
    read_ = got < 0 ? 0 : static_cast<std::int16_t>(static_cast<std::size_t>(got) / sizeof(LIBRARY_HEADER));
    for (std::int16_t i = read_; i < room_; ++i)
        directory_.put(static_cast<std::size_t>(i), LIBRARY_HEADER{});
    return true;
}

}  // namespace vordant
