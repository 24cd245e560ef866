// The fault-injection seam: compiled into the test build of the program only.
#pragma once

namespace host::seam {

#ifdef VORDANT_FAULTS
constexpr bool counts_calls = true;
// Counts a host call; true when this call is the one chosen to fail.
bool fail(const char* name);
// Writes the record of the run's host calls; called on every exit.
void finish();
#else
constexpr bool counts_calls = false;
constexpr bool fail(const char*) { return false; }
inline void finish() {}
#endif

}  // namespace host::seam
