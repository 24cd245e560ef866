// The open file: its reads, writes and times, and what a run knows of a file it will replace.
//
// Every host moves raw bytes: a short count is the caller's to judge. Who owns what: a `file`
// owns an open file and closes it when it goes; it can be moved, never copied. Calling sequence:
// open_read (or the owners that make files: temporary_file, file_batch); the calls below; close,
// or let it go. Error handling: below, at the class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/far_memory.h"
#include "host/reason.h"

namespace host {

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

// Opens an existing regular file for reading only; anything else (a directory, a FIFO, a
// device) is refused at once. Empty when it cannot be opened, with the reason in its failure().
file open_read(const std::string& path);

}  // namespace host
