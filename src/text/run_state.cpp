// The run state, set by the front end and read by the operations.
#include "text/run_state.h"

namespace vordant {

std::int16_t verbose = 0;
std::int16_t release = REL_201;
const char* strrel = "2.01";

void reset_run_state()
{
    verbose = 0;
    release = REL_201;
    strrel = "2.01";
}

}  // namespace vordant
