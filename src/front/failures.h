// The one place where a failure of a long option becomes words: a line of standard error,
// "vordant: PATH: what failed: reason".
#pragma once

#include "setfile/failure.h"

namespace vordant {

void report(const failure& f);

}  // namespace vordant
