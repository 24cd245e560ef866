// The check status: the exit status of a check, formed from a manager's version word.
#pragma once

#include <cstdint>

namespace vordant {

// The check status of a version word: the decimal digits that begin the lower-case hex text
// of (signed word) / 16.
int check_status(std::uint16_t w);

}  // namespace vordant
