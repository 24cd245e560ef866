// The file batch: new files that a run writes whole one by one, then makes durable and names together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/far_memory.h"
#include "host/reason.h"

namespace host {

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

}  // namespace host
