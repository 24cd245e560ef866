// The fault-injection seam: compiled into the test build of the program only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::seam {

// The operations of a run that change what a disk holds, in the order the host calls make them,
// as the crash checker replays them (VORDANT_TRACE=F).
enum class op : std::uint8_t {
    open = 1,  // a path opened for writing as it stands, made where nothing stands (the text: its path)
    create,    // a path made new, exclusively
    truncate,  // the file cut to no bytes
    write,     // bytes written at `pos`
    sync,      // the file to stable storage: fsync, FlushFileBuffers, on MS-DOS a disk reset (0Dh)
    close,     // the file closed
    replace,   // a rename over the second path (the text: both paths, each ended by a zero)
    rename,    // a rename onto a name that no file has
    unlink,    // a name removed
    dir_sync,  // the directory named synced (POSIX)
    reset,     // every buffer written out: DOS disk reset (0Dh)
    through,   // the rename before it is on the disk: MoveFileEx with write-through returned
    unnamed,   // a file made without a name in the directory of the path given (O_TMPFILE)
    link,      // the file of the handle given the name
    sync_all,  // every file of the file system to stable storage, with its metadata: syncfs, or on
               // MS-DOS the disk reset that makes a batch's files durable before their renames
};

#ifdef VORDANT_FAULTS
constexpr bool counts_calls = true;
// Counts a host call; true when this call is the one chosen to fail.
bool fail(const char* name);
// Writes the record of the run's host calls; called on every exit.
void finish();
// Records one operation on the system handle `h` (or -1) with its bytes, when tracing.
void trace(op what, std::intptr_t h, std::int64_t pos, const void* data, std::size_t n);
// The same with the bytes in a far block (host::far_block::base) from offset `at`.
void trace_far(op what, std::intptr_t h, std::int64_t pos, std::uintptr_t block, std::size_t at,
               std::size_t n);
#else
constexpr bool counts_calls = false;
constexpr bool fail(const char*) { return false; }
inline void finish() {}
inline void trace(op, std::intptr_t, std::int64_t, const void*, std::size_t) {}
inline void trace_far(op, std::intptr_t, std::int64_t, std::uintptr_t, std::size_t, std::size_t) {}
#endif

}  // namespace host::seam
