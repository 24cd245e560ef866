// The globals shared by the front end and the set file operations.
#include "text/tables.h"

namespace vordant {

std::int16_t verbose = 0;
std::int16_t release = REL_201;
const char* strrel = "2.01";

void reset_globals()
{
    verbose = 0;
    release = REL_201;
    strrel = "2.01";
}

}  // namespace vordant
