// The temporary file of a rewrite, owned until it takes the set file's place or goes.
#pragma once

#include <string>

#include "host/file.h"
#include "host/reason.h"

namespace host {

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

}  // namespace host
