// vordant --list in the MS-DOS program: the listing does not fit the program's 64 KB segment
// beside the carried images yet, so the program says so and fails.
#include "front/runs.h"
#include "host/host.h"

namespace vordant {

int run_list(const std::string& path)
{
    host::out(path);
    host::out(": the MS-DOS program cannot list a set file; use the program of another host\n");
    return 1;
}

}  // namespace vordant
