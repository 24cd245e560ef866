// The system calls of one host, beneath the host layer's core (host/core.cpp): one
// implementation per host family (posix.cpp, windows.cpp, dos.cpp, and for far memory memory.cpp
// or dos_memory.cpp), each holding only what that system does differently. Paths arrive here as
// locate found them; nothing here looks a name up again.
//
// What a host does or has not (closes_before_rename, runs_copy_steps, syncs_all, the batch's
// counts, has_unnamed_files, traces_renames) is a constant here, chosen by the host being built,
// so that the core's branches for the other hosts fold away: on MS-DOS each costs code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/body_copy.h"
#include "host/directory_lock.h"
#include "host/far_memory.h"
#include "host/file.h"
#include "host/traits.h"

namespace host::sys {

// A system file handle, wide enough for every host's kind of handle.
using handle = std::intptr_t;

// Gives false when the file cannot be opened as the host layer's open_read promises; with
// `not_regular` set where the name names no regular file (a FIFO, a device, a directory).
bool open_read(const std::string& path, handle& h, bool& not_regular);

// Where runs can meet (host::runs_meet): which file the handle is open on; and which one `path`
// names, following links (the call true and `present` false where nothing stands there).
bool identity_of(handle h, file_identity& id);
bool identity_at(const std::string& path, file_identity& id);
// True when the name `path` itself, no link, names the file of `id` (its device and inode).
bool names_file(const std::string& path, const file_identity& id);
// True where the temporary file must be closed before it is renamed (MS-DOS); elsewhere the run
// holds it open, and its hold with it (its lock, or on Windows its handle that shares no
// writing), until the rename is made.
#if defined(VORDANT_DOS_HOST)
constexpr bool closes_before_rename = true;
#else
constexpr bool closes_before_rename = false;
#endif
// Holds the file open on h for this run alone, against every other run (POSIX: the write lock of
// its inode, tried without waiting; Windows: its handle shares no writing, so the open held it).
// False when it cannot: `busy` where another run holds it.
bool hold(handle h, bool& busy);
// True when `path` names a regular file of another user (POSIX), which this run may not reuse.
bool is_foreign_file(const std::string& path);

// What stands under a name, as seen through a handle opened on it.
struct object_seen {
    bool regular = false;     // a plain file: no directory, FIFO or device
    bool link = false;        // a symbolic link or reparse point, or a file whose own name is another
    std::uint32_t names = 0;  // its count of names (hard links)
    bool foreign = false;     // owned by another user than the run's (POSIX)
};

// The three steps of the temporary file's open, which the core takes in this order so that no
// host can skip the look (host/core.cpp):
// - open_as_is opens `path` for reading and writing as it stands: it truncates nothing, follows
//   no link, waits on nothing (a FIFO), and creates a file readable and writable by its owner
//   alone when nothing stands there.
// - look_at tells what the handle has opened, before a byte of it changes.
// - take_over truncates the file and makes it readable and writable by its owner alone.
bool open_as_is(const std::string& path, handle& h);
object_seen look_at(handle h, const std::string& path);
bool take_over(handle h);

// One positioned transfer of at most n bytes: the count moved (0 at the end of the file), or -1.
std::int64_t read_at(handle h, void* buf, std::size_t n, std::int64_t pos);
std::int64_t write_at(handle h, const void* buf, std::size_t n, std::int64_t pos);
// The same for bytes of a far block, by the block's reference and an offset in it.
std::int64_t read_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n, std::int64_t pos);
std::int64_t write_far_at(handle h, std::uintptr_t block, std::size_t at, std::size_t n, std::int64_t pos);
// The steps of a planned copy (host::body_copy::step), run by the system half itself where that
// is faster than a call a step: on MS-DOS every instruction between two transfers costs, and the
// loop holds the fault seam's checks of its seeks, reads and writes. Elsewhere the core runs them
// one by one through the file's calls.
#ifdef VORDANT_DOS_HOST
constexpr bool runs_copy_steps = true;
#else
constexpr bool runs_copy_steps = false;
#endif
// How the steps ended: all done, or at the first that failed (its reason the system's), that the
// test build's seam failed, or that moved less than its length.
enum class steps_end { done, failed, injected, short_read, short_write };
// A copy step goes through the block in pieces of `piece` bytes, the block's size.
steps_end copy_steps(handle in, handle out, std::uintptr_t block, std::size_t piece,
                     const body_copy::step* steps, std::size_t n);
std::int64_t size(handle h);
bool sync(handle h);
// Makes the data of every file of the file system that holds the file of h durable, with all its
// metadata, in one call, where the host has one (Linux: syncfs; MS-DOS: a disk reset, which writes
// every buffer of DOS and of a disk cache, whatever h is); elsewhere the core flushes each file of
// a batch in turn. Only where syncs_all.
#if (defined(__linux__) && !defined(__EMSCRIPTEN__)) || defined(VORDANT_DOS_HOST)
#define VORDANT_SYNCS_ALL 1
constexpr bool syncs_all = true;
#else
constexpr bool syncs_all = false;
#endif
bool sync_all(handle h);
void close(handle h);
bool create_new(const std::string& path, handle& h);
// The files of a batch (host::file_batch) that the endings' registry has places for, among those
// that are written under names of their own: on MS-DOS the batch's table of its files lies in the
// near heap of a few kilobytes.
#ifdef VORDANT_DOS_HOST
constexpr int batch_named_files = 16;
#else
constexpr int batch_named_files = 64;
#endif
// The files that a batch keeps open until they are named, for which the table of open files
// (host/core.cpp) has room beside the run's own: POSIX 1024 (a file without a name is held by its
// handle alone), Windows batch_named_files, MS-DOS none (a batch's files are closed once written).
#if defined(VORDANT_DOS_HOST)
constexpr std::size_t batch_open_files = 0;
#elif defined(_WIN32)
constexpr std::size_t batch_open_files = batch_named_files;
#else
constexpr std::size_t batch_open_files = 1024;
#endif
// How many files a batch may hold at once: POSIX the descriptors that the process's limit leaves
// beside those the run needs for itself, at most batch_open_files; elsewhere batch_named_files.
std::size_t batch_room();
// A new file without a name, in the directory of `path`, for writing: it takes its name only by
// link_unnamed, which takes none where anything stands, and it vanishes with its handle until then
// (Linux: O_TMPFILE and linkat). False where the host or its file system has none: the core then
// makes a file under a name of its own. Only where has_unnamed_files.
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(VORDANT_DOS_HOST)
#define VORDANT_UNNAMED_FILES 1
constexpr bool has_unnamed_files = true;
#else
constexpr bool has_unnamed_files = false;
#endif
bool create_unnamed(const std::string& path, handle& h);
bool link_unnamed(handle h, const std::string& to);
bool dos_time(handle h, std::uint16_t& date, std::uint16_t& time);
bool set_dos_time(handle h, std::uint16_t date, std::uint16_t time);

// The system's error number of the call that has just failed, and its text.
std::uint32_t error_code();
std::string error_text(std::uint32_t code);
// True when both paths name one existing file.
bool same_file(const std::string& a, const std::string& b);

bool remove(const std::string& path);
// Removes a file by its name, where the name still names the file of this device and inode
// (both 0: whatever it names); safe in the handler of an ending (a signal on POSIX).
void remove_name(const char* name, std::uint64_t device = 0, std::uint64_t inode = 0);
std::string locate(const std::string& path);
// The same for a name that a new file is to take, where the taking refuses a name that stands:
// only the names that differ from it in case are looked up, not the name itself. Only where
// host::locate_reads_directories (POSIX).
std::string locate_new(const std::string& path);
std::string link_target(const std::string& path);
bool is_directory(const std::string& path);
bool is_readonly(const std::string& path);
// False when the mode cannot be given (the owner and group are given where the run may).
bool adopt_attributes(handle h, const std::string& like);
// True where a file can be renamed over another in one step (replace); elsewhere (MS-DOS) the
// core replaces a set file through a backup name (host/backup.h) with rename_new.
bool renames_over();
bool replace(const std::string& from, const std::string& to);
// Renames a file onto a name that no file has (false when one has), and makes the change durable
// where the host's rename is more than one step (Windows).
bool rename_new(const std::string& from, const std::string& to);
// The same, where the new name may still lie in the system's cache until commit_dir: the names of a
// batch go to the disk together.
bool move_new(const std::string& from, const std::string& to);
// True where rename_new and replace are more than one step and trace each themselves for the
// crash checker (host/seam.h); elsewhere the core traces each as one rename.
#ifdef _WIN32
constexpr bool traces_renames = true;
#else
constexpr bool traces_renames = false;
#endif
bool exists(const std::string& path);
// Makes the changes to the directory that holds `path` durable, as far as the host allows: POSIX
// syncs the directory, MS-DOS resets the disk, and Windows flushes the file `path` (which must
// stand), which puts the log on the disk with every name that was given before.
void commit_dir(const std::string& path);
// The lock of the directory that holds `file` (host::directory_lock), and its giving up. A run
// that has waited a second for it tells `told` with `shown`, once, and waits on. not_own: what
// stands under the name of the lock file is no regular file of one name (POSIX). no_turn: the run
// may not change the directory, so it needs no turn and may make nothing there (its reason the
// system's).
enum class lock_end : std::uint8_t { taken, failed, not_own, no_turn };
lock_end lock_directory_of(const std::string& file, handle& lock, lock_events* told,
                           const std::string& shown);
void unlock(handle lock);
// Gives the lock up as unlock does, but leaves its lock file where it stands.
void close_lock(handle lock);
bool slash_is_root();

// Far blocks (host/far_memory.h), by the reference that alloc_far gives; 0 when there is no memory.
std::size_t copy_buffer_bytes();
std::uintptr_t alloc_far(std::size_t bytes, bool zeroed);
void free_far(std::uintptr_t block);
void far_load(std::uintptr_t block, std::size_t at, void* to, std::size_t n);
void far_store(std::uintptr_t block, std::size_t at, const void* from, std::size_t n);
void far_move(std::uintptr_t block, std::size_t to, std::size_t from, std::size_t n);
std::size_t far_find(std::uintptr_t block, std::size_t first, std::size_t end, std::size_t stride,
                     const far_key* keys, std::size_t key_count);
// The records from offset `at` on: their lengths' sum and largest, and the run that they join
// (host::far_lengths, host::far_chain): the count of records that joined.
void far_lengths(std::uintptr_t block, std::size_t at, std::size_t count, std::size_t stride,
                 std::uint16_t bias, std::size_t& total, std::size_t& largest);
std::size_t far_chain(std::uintptr_t block, std::size_t at, std::size_t count, std::size_t stride,
                      std::size_t length_at, std::uint16_t bias, far_run& run);
// Where the program data at `data` (HOST_PROGRAM_DATA) lies: false where it lies in memory, at
// `data` itself; true where it lies in the file `file` (the program's), from `offset`.
bool program_data_place(const void* data, std::string& file, std::int64_t& offset);

void arguments(int& argc, char**& argv);
// Prepares the process: a closed output never stops it, and the half's handler of the endings
// (below) is installed.
void start();
void out(std::string_view text);
void error_out(std::string_view text);
int read_key();
// Flushes standard output and ends the process with this status (0 to 255).
[[noreturn]] void terminate(int status);

// The endings: what stops a run from outside. POSIX: SIGINT, SIGTERM and SIGHUP, and every
// other signal that ends a process and can be caught; Windows: the console's Ctrl-C, Ctrl-Break
// and close events; MS-DOS: Ctrl-C and Ctrl-Break (INT 23h). Each half's handler calls the core's
// `clean_up` (or `interrupted`, which ends the run with status 1 after it), which makes the set
// file whole where a replacement through a backup was under way, removes the files that the
// run owns and the lock file it holds, and restores the console.
//
// The core changes what the handler sees (below) only while the endings are held, so that the
// handler never removes a file whose name has already become the set file's. hold_endings and
// release_endings do not nest.
void hold_endings();
void release_endings();
// What the handler works on: names, or null, each with the device and inode of the file it
// names (0 where the host has none), so that a name that no longer names it is left alone.
struct ending_state {
    // The files that the run owns and has not completed: a rewrite's temporary file (the first
    // two places), and the files of a batch under names of their own (the rest); and the lock file
    // of the lock that the run holds (POSIX).
    static constexpr int temporary_files = 2;
    static constexpr int files = temporary_files + batch_named_files;
    const char* volatile owned[files] = {};
    std::uint64_t owned_device[files] = {};
    std::uint64_t owned_inode[files] = {};
    const char* volatile lock_file = nullptr;
    std::uint64_t lock_device = 0;
    std::uint64_t lock_inode = 0;
    const char* volatile replacing = nullptr;    // the set file, while it is replaced through a backup,
    const char* volatile replaced_by = nullptr;  // by this temporary file
    volatile bool replaced = false;              // a set file has been replaced by the run
};
extern ending_state ending;
void clean_up();                  // the core's, for the halves' handlers
[[noreturn]] void interrupted();  // clean_up, then the end with status 1
// True when an ending that arrives now is to be let pass, as the POSIX and Windows handlers do:
// once a set file has been replaced, and no file of another change is under way, the run ends
// with the status of what it did, not as a failure. (The MS-DOS handler cannot return.)
bool ending_passes();
// Puts the console back as it was before the key wait changed it; safe in a handler.
void restore_console();
// Ends the process at once with this status, without flushing; safe in a handler.
[[noreturn]] void end_now(int status);

}  // namespace host::sys
