// The fault-injection seam of the test build. Its settings come from the environment:
//   VORDANT_FAIL_AT=N  host call N fails as the system would make it fail
//   VORDANT_KILL_AT=N  the program is killed with SIGKILL once host call N has returned
//   VORDANT_CALL_LOG=F the calls of the run, one name a line, are written to F at exit
//   VORDANT_SIGNAL_AT=N and VORDANT_SIGNAL=S  signal S is raised once host call N has returned (POSIX)
#include "host/seam.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace host::seam {
namespace {

struct settings {
    long fail_at = 0;
    long kill_at = 0;
    long signal_at = 0;
    long signal = 0;
    const char* log = nullptr;
    long calls = 0;
    std::vector<const char*> names;
};

// Ends the program at once, as SIGKILL does.
[[noreturn]] void die()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 137);
#else
    ::raise(SIGKILL);
#endif
    std::abort();
}

long number(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::strtol(v, nullptr, 10) : 0;
}

settings& state()
{
    static settings s{number("VORDANT_FAIL_AT"),
                      number("VORDANT_KILL_AT"),
                      number("VORDANT_SIGNAL_AT"),
                      number("VORDANT_SIGNAL"),
                      std::getenv("VORDANT_CALL_LOG"),
                      0,
                      {}};
    return s;
}

}  // namespace

bool fail(const char* name)
{
    settings& s = state();
    if (s.kill_at > 0 && s.calls == s.kill_at) die();  // call kill_at has returned
#ifndef _WIN32
    if (s.signal_at > 0 && s.calls == s.signal_at) ::raise(static_cast<int>(s.signal));
#endif
    ++s.calls;
    if (s.log) s.names.push_back(name);
    return s.calls == s.fail_at;
}

void finish()
{
    settings& s = state();
    if (s.kill_at > 0 && s.calls == s.kill_at) die();
    if (!s.log) return;
    if (std::FILE* f = std::fopen(s.log, "wb")) {
        for (const char* n : s.names)
            std::fprintf(f, "%s\n", n);
        std::fclose(f);
    }
}

}  // namespace host::seam
