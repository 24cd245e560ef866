// The host layer: every call this program makes on the operating system goes through here.
//
// What holds on every host (POSIX, Windows, MS-DOS):
// - A path is located once (locate), then handed to the other calls as it was found: "\" and
//   "/" both separate, and a name missing under its exact spelling is found in any case.
// - Reads and writes move raw bytes; a short count is the caller's to judge.
// - out writes standard output in text mode where the host has one (Windows: "\n" becomes CR LF).
// - exit keeps the low 8 bits of the status, as MS-DOS does with the ERRORLEVEL.
//
// Who owns what: a `file` owns an open file, the `temporary_file` the temporary file of a
// rewrite, a `file_batch` the new files that the run writes until they have their names, a
// `directory_lock` the lock of a directory, a `far_block` a block of memory. Each gives up what
// it owns when it is destroyed, and none can be copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

// Why a host call failed, as the host door saw it: the system's own error number (errno,
// GetLastError, the DOS error code), or what the host layer itself found. Each owner keeps the
// reason of its own last failing call (file::failure, temporary_file::failure,
// directory_lock::failure, body_copy::failure), taken at that call: there is no reason of the
// process as a whole, so a failure can never be told with another call's reason.
struct [[nodiscard]] reason {
    enum class kind : std::uint8_t {
        none,
        system,       // code: the system's error number
        disk_full,    // a write moved fewer bytes than it was given, without an error
        ends_early,   // a read found the end of the file before its count
        not_own,      // what stands under the name is no regular file of one name (a link, ...)
        read_only,    // the file is read-only
        no_memory,    // a block of memory cannot be had
        not_regular,  // what stands under the name is a FIFO, a device or a directory, no file
        in_use,       // another run holds the file as its own (its lock, or its handle unshared)
        changed,      // the file is no longer the one the run read, or the name no longer names it
        injected,     // the test build's fault seam failed the call
    };
    kind what = kind::none;
    std::uint32_t code = 0;
};
// The reason in words: the system's own text on POSIX and Windows, a short table on MS-DOS.
std::string reason_text(reason r);

// A block of memory for the large data of a run (the directory copy, the bodies being copied).
// It may lie outside the program's own data: on MS-DOS each is a block of conventional memory
// beyond the program's own segments. So it is reached only through the calls below, never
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
// The size of the pieces in which long output (a listing) goes out: on MS-DOS they come from a
// near heap of a few kilobytes.
#ifdef VORDANT_DOS_HOST
constexpr std::size_t output_piece_bytes = 1024;
#else
constexpr std::size_t output_piece_bytes = 4096;
#endif
// A block of `bytes` bytes, zero-filled when asked; an empty block when there is no memory.
[[nodiscard]] far_block alloc_far(std::size_t bytes, bool zeroed);
// Copies n bytes between a block (from offset at) and the program's own memory.
void far_load(const far_block& b, std::size_t at, void* to, std::size_t n);
void far_store(far_block& b, std::size_t at, const void* from, std::size_t n);
// Moves n bytes within a block from offset `from` down to `to` (to <= from), in one copy.
void far_move(far_block& b, std::size_t to, std::size_t from, std::size_t n);
// Eight bytes that far_find looks for at the start of records: a record's first eight bytes
// match where, each ORed with its byte of `fold`, they equal `bytes` (a fold of 0x20 on a
// lower-case letter lets either case match). Both as little-endian words, bytes 0-3 first.
struct far_key {
    std::uint32_t bytes[2];
    std::uint32_t fold[2];
};
// The first record i (first <= i < end; record i at i * stride) that begins with one of the
// keys, or `end` when none does: a pass over a large directory copy without taking each entry
// out of its block.
std::size_t far_find(const far_block& b, std::size_t first, std::size_t end, std::size_t stride,
                     const far_key* keys, std::size_t key_count);
// Records that each name a span of a file: a 32-bit offset at `offset_at`, and a length, the
// 16-bit word at `length_at` less `bias` (in 16 bits). far_lengths gives the sum and the largest
// of the lengths of `count` records from record `first`; far_chain grows a run of spans that lie
// back to back, which takes the next record's span where it begins at `end` and is at most `room`
// long: from record `first` on, before `last`, each record that joins gets the offset `to`, and
// `end` and `to` move on by its length, `room` shrinks by it. It gives the first record that did
// not join, or `last`. One pass over a large directory copy, without taking the fields out.
struct far_run {
    std::uint32_t end;
    std::uint32_t room;
    std::uint32_t to;
};
void far_lengths(const far_block& b, std::size_t first, std::size_t count, std::size_t stride,
                 std::size_t length_at, std::uint16_t bias, std::size_t& total, std::size_t& largest);
std::size_t far_chain(far_block& b, std::size_t first, std::size_t last, std::size_t stride,
                      std::size_t offset_at, std::size_t length_at, std::uint16_t bias, far_run& run);

class body_copy;

// What a run knows of a file it read and will replace: which file it is and its size and times,
// so that just before the replacement it can tell whether the name still stands for that file,
// unchanged. `present` is false where no file stood under the name.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modified = 0;  // the host's own units
    std::int64_t changed = 0;
    bool present = false;
    bool operator==(const file_identity&) const = default;
};

// An open file, closed when the object goes. Reads and writes start at the file's position,
// which seek sets and which each moves on; each gives the count moved (fewer at the end of the
// file, or when the disk is full), or -1.
//
// Error handling: a call that fails, or moves fewer bytes than it was given, leaves its reason
// in failure() until another call of this file fails; an empty file from open_read holds the
// reason why it could not be opened. Closing keeps it.
class file {
public:
    file() = default;
    file(file&& other) noexcept : slot_(other.slot_), why_(other.why_) { other.slot_ = -1; }
    file& operator=(file&& other) noexcept;
    file(const file&) = delete;
    file& operator=(const file&) = delete;
    ~file() { close(); }
    explicit operator bool() const { return slot_ >= 0; }
    [[nodiscard]] std::int64_t read(void* buf, std::size_t n);
    [[nodiscard]] std::int64_t write(const void* buf, std::size_t n);
    [[nodiscard]] std::int64_t read_far(far_block& b, std::size_t at, std::size_t n);
    [[nodiscard]] std::int64_t write_far(const far_block& b, std::size_t at, std::size_t n);
    [[nodiscard]] bool seek(std::int64_t offset);  // from the start; a negative offset fails
    [[nodiscard]] std::int64_t length();           // -1 when it cannot be had
    [[nodiscard]] bool flush();                    // the contents to stable storage
    // The file's modification time in the MS-DOS packed form, local time: false when it cannot
    // be had; a time before 1980 or after 2107 gives the nearest that the form holds.
    [[nodiscard]] bool dos_time(std::uint16_t& date, std::uint16_t& time);
    // Sets the file's modification time from the MS-DOS packed form, local time.
    [[nodiscard]] bool set_dos_time(std::uint16_t date, std::uint16_t time);
    // Which file this is, as a later replacement compares it (file_identity).
    [[nodiscard]] bool identity(file_identity& id);
    void close();
    // The reason of this file's last failing call.
    reason failure() const { return why_; }

private:
    friend file open_read(const std::string& path);
    friend class body_copy;
    friend class temporary_file;
    friend class file_batch;
    explicit file(int slot) : slot_(slot) {}
    int slot_ = -1;
    reason why_;
};

// The copy of bodies from one file, and from blocks of memory, into another: the caller says, in
// order, what goes where, a run of bodies that lie back to back in the source and go back to
// back in the destination at a time; the host plans the transfers and runs them its own best
// way. The buffer's whole fillings of a run are one step, copied in one read and one write a
// filling; what is left of a run, and the bodies that lie apart, are read straight into the
// buffer, those that lie back to back in one read, and the buffer goes out in one write each
// time it is full, a run that does not fit split across two fillings (unless less than an eighth
// of the buffer is left: then it goes out first); so a packed file is copied in as few transfers
// as a plain copy makes. On MS-DOS the planned steps run in one loop with nothing between two
// transfers but the next one's fields.
//
// Calling sequence: body_copy copy(from, to, total, largest); add or add_block for each run or
// body, in the order of the destination; finish. Each gives what ended it; after anything but
// done the copy is over, and what it wrote is the caller's to discard.
//
// Error handling: a result of failed has the reason of the transfer that failed in failure();
// no_memory has the reason no_memory; negative and outside made no host call, and have none.
class body_copy {
public:
    enum class [[nodiscard]] result : std::uint8_t{
        done,
        no_memory,  // not even a buffer of the largest body
        negative,   // a body's offset is negative (what was planned before it has been run)
        outside,    // a body lies past the limit (likewise)
        failed,     // a read or a write failed or fell short
    };
    // `total` bytes will be copied, the largest body `largest` bytes long: the buffer's size.
    body_copy(file& from, file& to, std::size_t total, std::size_t largest);
    // n bytes at `at` of the source to `to` of the destination, a body or a run of them;
    // nothing at or past `limit` is read.
    result add(std::int32_t at, std::int32_t to, std::uint32_t n, std::int32_t limit);
    // n bytes of a block from its offset `at`, to `to` of the destination: written at once.
    result add_block(const far_block& b, std::size_t at, std::int32_t to, std::uint16_t n);
    // Every planned step run, and the buffer written out.
    result finish();
    reason failure() const { return why_; }

    // One planned step: a read of `len` bytes at `pos` of the source into the buffer at `at`;
    // where `at` is `write`, a write of the buffer's first `len` bytes at `pos` of the
    // destination; where `at` is `copy`, `len` bytes from `pos` of the source to `to` of the
    // destination through the buffer, a read and a write for each of its fillings.
    struct step {
        static constexpr std::uint32_t write = 0xFFFFFFFF;
        static constexpr std::uint32_t copy = 0xFFFFFFFE;
        std::int32_t pos;
        std::uint32_t at;
        std::uint32_t len;
        std::int32_t to;
    };

private:
    bool buffer();
    bool plan(std::int32_t pos, std::uint32_t at, std::uint32_t len, std::int32_t to = 0);
    bool plan_read();
    bool plan_write();
    bool run();

    file& from_;
    file& to_;
    far_block buf_;
    std::size_t size_;          // the buffer's size
    std::size_t largest_;       // the largest body
    std::size_t fill_ = 0;      // bytes of the buffer planned
    std::int32_t out_at_ = 0;   // where the buffer goes in the destination
    std::int32_t from_at_ = 0;  // the read being gathered: from here in the source,
    std::uint32_t into_ = 0;    // into the buffer from here,
    std::uint32_t len_ = 0;     // this many bytes
    step steps_[32];            // the planned steps not yet run
    std::size_t planned_ = 0;
    reason why_;
};

// Opens an existing regular file for reading only; anything else (a directory, a FIFO, a
// device) is refused at once. Empty when it cannot be opened, with the reason in its failure().
file open_read(const std::string& path);
// True when anything stands under the name (a link, even a dangling one, included).
bool exists(const std::string& path);
// True when both located paths name one file (a link is followed): false when either names none.
bool same_file(const std::string& a, const std::string& b);

// The path as the system finds it: with the host's separators, and where a component is missing
// under its exact name, the one name of that directory that differs from it only in the case of
// ASCII letters (two such names are no match). What is not found stays as given. Each directory
// is read at most once per run, and once more when the directory_lock is taken.
std::string locate(const std::string& path);
// When the located `path` is a symbolic link (or a link that the system does not mark, as a link
// of the host's file system under Wine), the located file that it names in full; else empty.
std::string link_target(const std::string& path);
bool is_directory(const std::string& path);
// Read-only: on POSIX the owner has no write permission; elsewhere the read-only attribute.
bool is_readonly(const std::string& path);

// The temporary file of a rewrite: a file that the run writes under a name of its own until it
// is complete, and then puts in the place of the set file. The endings' registry holds it.
//
// Calling sequence: create; write through contents(); adopt_attributes; contents().flush();
// replace. create takes only a regular file with this one name and no link, and only when it is
// not read-only and no other run holds it; it truncates it and makes it readable and writable by
// its owner alone. The run holds it (where the host has locks, by the lock of its inode) until
// replace has renamed it, so that no other run writes it or renames it. While the object owns the
// file, an ending of the run (a signal, a console event, Ctrl-C) removes it; and so does the
// destructor, unless replace has given it its name.
// Error handling: a failure of any step leaves what stood under the other name as it was, and
// its reason in failure(): an empty object from create holds why the name could not be taken.
class temporary_file {
public:
    temporary_file() = default;
    temporary_file(temporary_file&& other) noexcept;
    temporary_file& operator=(temporary_file&& other) noexcept;
    temporary_file(const temporary_file&) = delete;
    ~temporary_file() { discard(); }
    // Empty when the name cannot be taken: whatever stands there is then left as it was.
    static temporary_file create(const std::string& path);
    explicit operator bool() const { return static_cast<bool>(contents_); }
    file& contents() { return contents_; }
    // Gives the file the owner, group and permission bits of the file `like` names, as far as the
    // run may set them (POSIX; elsewhere replace keeps the attributes). False when the mode
    // cannot be set.
    [[nodiscard]] bool adopt_attributes(const std::string& like);
    // Puts the file in the place of `set`, the old set file or the complete new one at every
    // instant, and makes the change durable; then closes it. First, where runs can meet (not on
    // MS-DOS), it checks that the temporary name still names this file and that `set` is still
    // the file `read` says the run read (none, where none stood): otherwise it replaces nothing
    // and fails with the reason changed. False when `set` could not be replaced: it is then as it
    // was, and the file is still this object's.
    [[nodiscard]] bool replace(const std::string& set, const file_identity& read);
    reason failure() const { return contents_.failure(); }

private:
    void discard();

    file contents_;
    std::string path_;
    file_identity own_;  // the file under path_, which discard removes only while it stands there
    int owned_ = -1;     // its place in the endings' registry
};

// How a file of a batch ended as its batch was named (file_batch).
enum class batch_end : std::uint8_t {
    named,        // complete and dated under its name, and on the disk there
    not_durable,  // its data could not be made durable, so it took no name
    not_named,    // it could not take its name (something stands under it, in any case of it)
};

// What the owner of a batch is told of each of its files as the batch is named: the tag that add
// was given, how the file ended, the name as the host found it, and the reason of the host call
// that failed (none where it was named).
class batch_log {
public:
    virtual void ended(std::uint32_t tag, batch_end how, const std::string& name, reason why) = 0;

protected:
    ~batch_log() = default;
};

// A batch of new files that the run writes whole one by one and then names together (the drivers
// of --extract), so that what makes them durable is paid once a batch, not once a file; and yet
// each is complete or absent under its name after a power cut at any moment, and on the disk under
// it once its batch is named:
// - add makes the file new and writes it whole and dated at once: without a name where the host
//   can (Linux: O_TMPFILE; such a file vanishes with its handle), else under the run's own name
//   `own` beside its name, which the endings' registry holds from the moment it is made to the
//   moment it takes its name. The batch holds each file open until it is named, as a file of the
//   host's table of open files (which has room for a batch beside the run's own files), except on
//   MS-DOS, where a file is closed once written (its close writes its directory entry).
// - name makes the data of all the batch's files durable together (Linux: one syncfs of their file
//   system; MS-DOS: one disk reset; elsewhere one pass of flushes over them), then gives each its
//   name in the order they were added, where nothing stands under it in any case, and then makes
//   the names durable together (POSIX: one sync of the directory; Windows: one flush of the file
//   named last, which puts the log with every name before it on the disk; MS-DOS: one disk reset).
// A batch holds as many files as the host lets it keep open (POSIX: the descriptors that the
// limit leaves, at most 1024) and, of files under names of their own, as many as the endings'
// registry has places for (system.h: batch_named_files). add names the batch first when it is
// full; and when the file cannot be made while the batch holds others (the system may have no
// handle left, or a file of the batch has the name of its own in another case), it names the
// batch and tries once more. Each name is found as the host finds names (locate) when it is
// given, so a file that is to take the name of another of its batch, in any case of it, finds it
// taken.
//
// Calling sequence: file_batch batch(log); batch.add(...) for each file, every one into the same
// directory; batch.name(). Each file that add took is told to `log` once, in the order of the
// adds, as its batch is named.
// Error handling: add gives not_made or not_written, with its reason in failure(), when the file
// cannot be made, or written and dated: nothing of it stays, and it is not told. A flush of the
// data that fails ends every file of the batch not_durable; a name that cannot be given ends that
// file not_named; nothing of either stays. When the object goes, every file that it has not named
// goes with it (a file without a name with its handle; the others are removed).
class file_batch {
public:
    enum class [[nodiscard]] added : std::uint8_t{yes, not_made, not_written};
    explicit file_batch(batch_log& log);
    file_batch(const file_batch&) = delete;
    file_batch& operator=(const file_batch&) = delete;
    ~file_batch();
    // A new file to be named `name` (as typed: name locates it), n bytes of `b` from its start
    // written into it and its modification time set from the MS-DOS packed form.
    added add(std::uint32_t tag, const std::string& own, const std::string& name, const far_block& b,
              std::size_t n, std::uint16_t date, std::uint16_t time);
    // Every file of the batch made durable and named, each told; then the batch is empty.
    void name();
    // The reason of the last add that failed.
    reason failure() const { return why_; }

private:
    struct member;  // core.cpp
    added make(member& f, const std::string& own, const far_block& b, std::size_t n, std::uint16_t date,
               std::uint16_t time);
    bool give(member& f);
    void drop(member& f);

    batch_log& log_;
    std::unique_ptr<member[]> files_;  // room_ of them, made at the first add: the registry holds
                                       // names inside them, so none may move
    std::size_t room_ = 0;
    std::size_t count_ = 0;
    std::size_t named_ = 0;  // of its files, those under names of their own
    reason why_;
};

// What a run hears while it waits for a directory_lock: told once, when it has waited a second,
// with the name that the run's messages show.
class lock_events {
public:
    virtual void waiting(const std::string& shown) = 0;

protected:
    ~lock_events() = default;
};

// The lock of the directory that holds a file: runs that change set files there take it in
// turn, waiting while another run holds it. Only a user who may change the directory can take
// it (a lock file beside the set file, __temp__._$L, which only its holder removes), so that one
// who can merely read the directory holds no run back; a lock file that a run which has ended
// left is taken over. It is given up when the object goes. doc/protocol.md has the protocol.
//
// Calling sequence: directory_lock lock(events); lock.take(file, shown) once, by the first edit
// of the run; the edits after it find it held. Error handling: a take that fails holds nothing,
// leaves what stands under the lock file's name as it was, and keeps its reason in failure().
class directory_lock {
public:
    directory_lock() = default;
    explicit directory_lock(lock_events* told) : told_(told) {}
    directory_lock(directory_lock&& other) noexcept
        : lock_(other.lock_),
          held_(other.held_),
          no_turn_(other.no_turn_),
          told_(other.told_),
          why_(other.why_)
    {
        other.held_ = false;
    }
    directory_lock& operator=(directory_lock&& other) noexcept;
    directory_lock(const directory_lock&) = delete;
    ~directory_lock() { release(); }
    // Takes the lock of the directory that holds `file`, waiting while another run holds it (the
    // events given at construction are told of the wait, with `shown`). False when it cannot be had.
    [[nodiscard]] bool take(const std::string& file, const std::string& shown);
    explicit operator bool() const { return held_; }
    // True where the run may not change the directory: it took no turn, and may make nothing
    // there; failure() then says why.
    bool no_turn() const { return no_turn_; }
    reason failure() const { return why_; }

private:
    void release();

    std::intptr_t lock_ = 0;
    bool held_ = false;
    bool no_turn_ = false;
    lock_events* told_ = nullptr;
    reason why_;
};

// Makes the set file whole again where its replacement through a backup name (MS-DOS) was
// interrupted between its steps. `set` is located; `temp`, its temporary file, is located here
// only where such a replacement can have been (a check of a set file never looks for it). Silent.
void recover(const std::string& set, const std::string& temp);

// True where a path that begins with "/" names the root of the file system.
bool slash_is_root();
// True where names are UTF-8 (POSIX; Windows, whose command line arrives as UTF-8), so that a
// character of a name may be several bytes; on MS-DOS a character is a byte.
#ifdef VORDANT_DOS_HOST
constexpr bool names_are_utf8 = false;
#else
constexpr bool names_are_utf8 = true;
#endif

// True where runs can meet in a directory (POSIX, Windows; MS-DOS runs one program at a time):
// a run then holds its temporary file against other runs, and compares before it replaces.
#ifdef VORDANT_DOS_HOST
constexpr bool runs_meet = false;
#else
constexpr bool runs_meet = true;
#endif

// True where locate reads directories to find a name in another case (POSIX), so that what it
// found may change until the directory's lock is held; on Windows and MS-DOS the system finds
// names in any case itself.
#if defined(VORDANT_DOS_HOST) || defined(_WIN32)
constexpr bool locate_reads_directories = false;
#else
constexpr bool locate_reads_directories = true;
#endif

// The words of the command line in the program's bytes: on Windows from the UTF-16 command line
// as UTF-8, so that names outside the ANSI code page arrive whole; elsewhere as they came.
void arguments(int& argc, char**& argv);
// Prepares the process for a run: a closed standard output never stops it, and the endings of a
// run from outside (SIGINT, SIGTERM and SIGHUP; the console's Ctrl-C, Ctrl-Break and close on
// Windows; Ctrl-C and Ctrl-Break on MS-DOS) end it with status 1, the console restored and the
// temporary file removed.
void start();
// Standard output, in text mode; a failed write is ignored.
void out(std::string_view text);
// Standard error, likewise (on MS-DOS the console, as its handle 2 is).
void error_out(std::string_view text);
// One key without echo from the console, or one byte of redirected input; Enter reads as 0x0D.
// End of input or a read failure gives -1.
int read_key();
// Ends the program with the low 8 bits of status.
[[noreturn]] void exit(int status);

// The program's own constant data that a host may keep on disk instead of in memory: MS-DOS keeps
// the carried images in its program file, beyond the part it loads, so that they take no room in
// its data segment. HOST_PROGRAM_DATA marks such data where it is defined; it is read only
// through read_program_data: n bytes from offset `at` of the object at `data`. False when they
// cannot be read.
#ifdef VORDANT_DOS_HOST
#define HOST_PROGRAM_DATA __attribute__((section(".farimg")))
#else
#define HOST_PROGRAM_DATA
#endif
[[nodiscard]] bool read_program_data(const void* data, std::size_t at, void* to, std::size_t n);
[[nodiscard]] bool read_program_data(const void* data, std::size_t at, far_block& to, std::size_t n);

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
