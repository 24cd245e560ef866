// The replacement of a set file where a file cannot be renamed over another (MS-DOS), and the
// recovery that makes a set file whole again after such a replacement was interrupted: the
// core's own way for such a host, over its system calls. The backup's name is the set file's
// with the extension "._$S" (base/paths.h).
#pragma once

#include <string>

namespace host::backup {

// The set file `to` renamed to its backup, the committed file `from` renamed to `to`, the backup
// removed; each step committed as far as the host allows. Where there is no set file yet, `from`
// is only renamed to `to`. At every moment a complete set file
// stands under `to` or under the backup's name. False when `to` could not be replaced; it is
// then as it was.
bool replace(const std::string& from, const std::string& to);

// With the backup present and the set file missing (stopped between the renames), the backup
// becomes the set file again and the temporary file goes; with both present (stopped after
// them), the backup goes. Silent; what cannot be done is left as it is.
void recover(const std::string& set, const std::string& temp);

}  // namespace host::backup
