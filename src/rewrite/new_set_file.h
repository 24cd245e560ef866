// The new set file: built in the temporary file beside the set file, then put in its place.
//
// It owns the temporary file (host::temporary_file) from create until commit, and works on the
// set file being read, which it is given and which its owner (the edit) keeps, opens and closes:
// it reads the bodies through the set file's handle, moves the addresses in its directory copy to
// their new places and writes the copy as the new directory. Whatever was not replaced is
// discarded by the destructor: the temporary file is closed and removed, and the set file is as
// it was.
//
// Calling sequence:
//   new_set_file out(set);
//   out.create(at, count);   // the version word, the count, `count` provisional entries
//   out.copy_bodies(at, n);  // the bodies of the first n entries, packed from the directory's end
//   out.append_body(b, n);   // an update's new body, at end()
//   set.close();             // its owner closes the set file, which is read no more
//   out.commit(at);          // the final directory, and the replacement
// Error handling: a step that fails keeps its failure, with the reason of its own host call, in
// failed(), and gives false; the caller then drops the object. Nothing is printed. The edit
// (rewrite/edit.h) is its one user.
#pragma once

#include <cstdint>
#include <string>

#include "host/far_memory.h"
#include "host/reason.h"
#include "host/temporary_file.h"
#include "setfile/driver_file.h"
#include "setfile/failure.h"
#include "setfile/places.h"
#include "setfile/set_file.h"

namespace vordant {

// Where the bodies come from when not all come from the set file being read: origin[i] is 0 for
// entry i's own body there, k for the body of the driver file files[k - 1], behind its header
// in the bytes read from it.
struct body_origins {
    const host::far_array<std::uint16_t>* origin = nullptr;
    const driver_file* files = nullptr;
};

class new_set_file {
public:
    explicit new_set_file(set_file& from) : from_(from) {}
    // Fails as make (the temporary file cannot be made) or write (a write falls short).
    [[nodiscard]] bool create(const places& at, std::int16_t count);
    // Fails as copy, with what the body that failed met (a negative drvaddr, no memory). A body
    // comes from the set file being read, at its entry's drvaddr, unless `origins` names a
    // driver file for it.
    [[nodiscard]] bool copy_bodies(const places& at, std::int16_t n, body_origins origins = {});
    // Where the next body goes: behind the directory, then behind each body copied or appended.
    std::int32_t end() const { return end_; }
    // Fails as write.
    [[nodiscard]] bool append_body(const host::far_block& body, std::uint16_t n);
    // Puts the new set file in the place of the set file, which its owner has closed, where it
    // is still the file that was read (its identity()). Fails as write (the directory falls short, the flush
    // fails) or replace (the set file is read-only, or cannot be replaced).
    [[nodiscard]] bool commit(const places& at);
    const failure& failed() const { return failed_; }

private:
    bool write_directory();
    bool fail(failure::step s, const std::string& path, host::reason why,
              failure::detail met = failure::detail::none);

    set_file& from_;
    failure failed_;
    const std::string* temporary_ = nullptr;
    host::temporary_file temp_;
    std::int16_t count_ = 0;
    std::int32_t end_ = 0;
};

}  // namespace vordant
