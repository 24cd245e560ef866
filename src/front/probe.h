// The release probe: the release that the length of TBN.DYN chooses, and where TBN.DYN is sought.
#pragma once

#include <string>

#include "front/cmdline.h"
#include "images/families.h"

namespace vordant {

// The path of TBN.DYN and the two texts that name where it was sought.
struct dyn_place {
    std::string path;
    std::string where1;
    std::string where2;
};
dyn_place dyn_path(const command_line& cl);

// True when the update follows, with the release that the length of TBN.DYN chooses; false when
// TBN.DYN cannot be found or measured (reported), and the check follows.
bool probe(const command_line& cl, release& chosen);

}  // namespace vordant
