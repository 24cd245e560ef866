// The host layer: every call this program makes on the operating system goes through here.
//
// What holds on every host (POSIX, Windows, MS-DOS):
// - Paths may use "\" or "/" as separator and name files in any case; an exact name wins.
// - Reads and writes move raw bytes; a short count is the caller's to judge.
// - remove and open_rw_create refuse a read-only file, as MS-DOS does.
// - out writes standard output in text mode where the host has one (Windows: "\n" becomes CR LF).
// - exit keeps the low 8 bits of the status, as MS-DOS does with the ERRORLEVEL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

// A file handle of this layer; no_file stands for none.
using file = int;
constexpr file no_file = -1;

// Opens an existing regular file for reading only; anything else (a directory, a FIFO, a
// device) is refused at once.
file open_read(const std::string& path);
// Opens a file for reading and writing, creating it or truncating it. A read-only file is refused,
// and so is anything but a regular file of the run's own under that very name: a link, a second
// name of another file. A file it opens is readable by its owner alone, and is removed when a
// signal ends the run before it is replaced or removed.
file open_rw_create(const std::string& path);
// Reads or writes up to n bytes at the handle's position; the count moved, or -1.
std::int64_t read(file f, void* buf, std::size_t n);
std::int64_t write(file f, const void* buf, std::size_t n);
// Sets the position from the start of the file; a negative offset fails.
bool seek(file f, std::int64_t offset);
// The file's length, or -1 when it cannot be had.
std::int64_t length(file f);
// Forces the file's contents to stable storage.
bool flush(file f);
// Closes the handle; no_file is ignored.
void close(file f);

// Removes a file; a read-only one is refused.
bool remove(const std::string& path);
bool is_directory(const std::string& path);
// Read-only: on POSIX the owner has no write permission; elsewhere the read-only attribute.
bool is_readonly(const std::string& path);
void clear_readonly(const std::string& path);
// Gives the open file f the owner, group and permission bits of the file `like` names, as far
// as the run may set them (POSIX; elsewhere replace keeps the attributes).
void adopt_attributes(file f, const std::string& like);
// When `path` is a symbolic link, the directory of the file it names, with a trailing
// separator; otherwise empty. A set file reached through a link is rebuilt there.
std::string link_dir(const std::string& path);
// Puts the file `from` in the place of `to` (of the file that `to` names, when it is a link), so
// that it is the old or the complete new file at every instant, and makes the change durable.
bool replace(const std::string& from, const std::string& to);
// Makes the set file whole again where a replacement of it was interrupted between its steps
// (MS-DOS, whose replacement goes through a backup name); `temp` is its temporary file. Silent.
void recover(const std::string& set, const std::string& temp);
// Takes, for the rest of the run, the exclusive lock of the directory that holds `path`,
// waiting while another run holds it. Taking it again is a no-op.
bool lock_dir_of(const std::string& path);
// Gives up every lock taken (for in-process callers that run many times).
void release_locks();

// True where a path that begins with "/" names the root of the file system.
bool slash_is_root();
// True where names are UTF-8 (POSIX; Windows, whose command line arrives as UTF-8), so that a
// character of a name may be several bytes; on MS-DOS a character is a byte.
#ifdef VORDANT_DOS_HOST
constexpr bool names_are_utf8 = false;
#else
constexpr bool names_are_utf8 = true;
#endif

// The words of the command line in the program's bytes: on Windows from the UTF-16 command line
// as UTF-8, so that names outside the ANSI code page arrive whole; elsewhere as they came.
void arguments(int& argc, char**& argv);
// Prepares the process for a run: a closed standard output never stops it, and SIGINT, SIGTERM
// and SIGHUP end it with status 1, the terminal restored and the temporary file removed.
void start();
// Standard output, in text mode; a failed write is ignored.
void out(std::string_view text);
// One key without echo from the console, or one byte of redirected input; Enter reads as 0x0D.
// End of input or a read failure gives -1.
int read_key();
// Ends the program with the low 8 bits of status.
[[noreturn]] void exit(int status);

// Blocks of memory for the large data of a run (the directory copy, the bodies being copied).
// They may lie outside the program's own data: on MS-DOS each is a block of conventional memory
// beyond the program's 64 KB segment. So they are reached only through the calls below, never
// through a pointer. A block holds at most 65,536 bytes on MS-DOS.
class far_block {
public:
    far_block() = default;
    far_block(far_block&& other) noexcept : base_(other.base_), size_(other.size_) { other.base_ = 0; }
    far_block& operator=(far_block&& other) noexcept;
    far_block(const far_block&) = delete;
    far_block& operator=(const far_block&) = delete;
    ~far_block() { reset(); }
    explicit operator bool() const { return base_ != 0; }
    std::size_t size() const { return size_; }
    std::uintptr_t base() const { return base_; }  // the host's own reference to the block
    void reset();
    static far_block adopt(std::uintptr_t base, std::size_t size);

private:
    std::uintptr_t base_ = 0;
    std::size_t size_ = 0;
};

// The size of the buffer that bodies are copied through: 1 MiB, or on MS-DOS one 64 KB block.
std::size_t copy_buffer_bytes();
// A block of `bytes` bytes, zero-filled when asked; an empty block when there is no memory.
far_block alloc_far(std::size_t bytes, bool zeroed);
// Copies n bytes between a block (from offset at) and the program's own memory.
void far_load(const far_block& b, std::size_t at, void* to, std::size_t n);
void far_store(far_block& b, std::size_t at, const void* from, std::size_t n);
// Reads or writes n bytes of a block, from offset at, at the file's position; the count moved, or -1.
std::int64_t read_far(file f, far_block& b, std::size_t at, std::size_t n);
std::int64_t write_far(file f, const far_block& b, std::size_t at, std::size_t n);

// The program's own constant data that a host may keep on disk instead of in memory: MS-DOS keeps
// the carried images in its program file, beyond the part it loads, so that they take no room in
// its 64 KB segment. HOST_PROGRAM_DATA marks such data where it is defined; it is read only
// through read_program_data: n bytes from offset `at` of the object at `data`. False when they
// cannot be read.
#ifdef VORDANT_DOS_HOST
#define HOST_PROGRAM_DATA __attribute__((section(".farimg")))
#else
#define HOST_PROGRAM_DATA
#endif
bool read_program_data(const void* data, std::size_t at, void* to, std::size_t n);
bool read_program_data(const void* data, std::size_t at, far_block& to, std::size_t n);

// An array of fixed-layout records in a far block, element by element.
template <class T>
class far_array {
public:
    explicit operator bool() const { return static_cast<bool>(block_); }
    T get(std::size_t i) const
    {
        T v;
        far_load(block_, i * sizeof(T), &v, sizeof v);
        return v;
    }
    void put(std::size_t i, const T& v) { far_store(block_, i * sizeof(T), &v, sizeof v); }
    const far_block& bytes() const { return block_; }
    far_block& bytes_mut() { return block_; }
    void reset() { block_.reset(); }
    // count records, zero-filled unless asked not to; false when there is no memory.
    bool allocate(std::size_t count, bool zeroed = true)
    {
        block_ = alloc_far(count * sizeof(T), zeroed);
        return static_cast<bool>(block_);
    }

private:
    far_block block_;
};

}  // namespace host
