// The check status formed from a manager's version word.
#include "front/status.h"

namespace vordant {

int check_status(std::uint16_t w)
{
    const int q = static_cast<std::int16_t>(w) / 16;  // truncated toward zero
    auto pattern = static_cast<std::uint16_t>(q);     // a negative q shows its 16-bit pattern
    // Hex digits, most significant first; only a leading run of decimal digits counts.
    unsigned digits[4];
    int n = 0;
    do {
        digits[n++] = pattern & 15u;
        pattern = static_cast<std::uint16_t>(pattern >> 4);
    } while (pattern != 0);
    int status = 0;
    for (int i = n - 1; i >= 0 && digits[i] <= 9; --i)
        status = status * 10 + static_cast<int>(digits[i]);
    return status;
}

}  // namespace vordant
