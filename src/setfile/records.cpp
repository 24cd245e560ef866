// The directory copy and the version text of a directory entry.
#include "setfile/records.h"

namespace vordant {

std::uint16_t version = 0;
std::int16_t oldcount = 0;
host::far_array<LIBRARY_HEADER> hlist;
std::string strver;

void str_version(std::int16_t ii)
{
    strver = version_text(hlist.get(static_cast<std::size_t>(ii)).dh.quildor_version);
}

void release_hlist() { hlist.reset(); }

}  // namespace vordant
