// The fault-injection seam of the test build. Its settings come from the environment:
//   VORDANT_FAIL_AT=N  host call N fails as the system would make it fail
//   VORDANT_KILL_AT=N  the program is killed with SIGKILL once host call N has returned
//   VORDANT_CALL_LOG=F the calls of the run, one name a line, are written to F at exit
//   VORDANT_TRACE=F    the operations that change the disk (seam::op), each with its handle,
//                      position and bytes, are written to F as they are made: per operation four
//                      32-bit little-endian numbers (the op, the handle, the position, the count)
//                      and then the count's bytes
//   VORDANT_SIGNAL_AT=N and VORDANT_SIGNAL=S  signal S is raised once host call N has returned;
//                      on Windows the console event of that signal is delivered as the console
//                      delivers it (SIGINT Ctrl-C, SIGTERM Ctrl-Break, SIGHUP close)
#include "host/seam.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <cstdint>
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
    const char* trace = nullptr;
    std::FILE* traced = nullptr;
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
                      std::getenv("VORDANT_TRACE"),
                      nullptr,
                      0,
                      {}};
    return s;
}

// Delivers the ending of signal `sig` as the system does, once: the handler's own host calls
// come through the seam too.
void deliver(long sig)
{
    state().signal_at = 0;
#ifdef _WIN32
    // The console starts a thread of the process at CtrlRoutine with the event: so does this.
    const DWORD event = sig == 15 ? CTRL_BREAK_EVENT : sig == 1 ? CTRL_CLOSE_EVENT : CTRL_C_EVENT;
    auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
    if (!routine)
        routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    if (!routine) return;
    const HANDLE t = CreateThread(nullptr, 0, routine,
                                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
    if (t) WaitForSingleObject(t, INFINITE);  // the handler ends the process; what is left goes on
#else
    ::raise(static_cast<int>(sig));
#endif
}

}  // namespace

bool fail(const char* name)
{
    settings& s = state();
    if (s.kill_at > 0 && s.calls == s.kill_at) die();  // call kill_at has returned
    if (s.signal_at > 0 && s.calls == s.signal_at) deliver(s.signal);
    ++s.calls;
    if (s.log) s.names.push_back(name);
    return s.calls == s.fail_at;
}

void trace(op what, std::intptr_t h, std::int64_t pos, const void* data, std::size_t n)
{
    settings& s = state();
    if (!s.trace) return;
    if (!s.traced) s.traced = std::fopen(s.trace, "wb");
    if (!s.traced) return;
    const std::uint32_t head[4] = {static_cast<std::uint32_t>(what), static_cast<std::uint32_t>(h),
                                   static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(n)};
    unsigned char bytes[sizeof head];
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<unsigned char>(head[i / 4] >> (8 * (i % 4)));
    std::fwrite(bytes, 1, sizeof bytes, s.traced);
    if (n) std::fwrite(data, 1, n, s.traced);
    std::fflush(s.traced);
}

void trace_far(op what, std::intptr_t h, std::int64_t pos, std::uintptr_t block, std::size_t at,
               std::size_t n)
{
    // Here a far block is memory of the process.
    trace(what, h, pos, reinterpret_cast<const char*>(block) + at, n);
}

void finish()
{
    settings& s = state();
    if (s.kill_at > 0 && s.calls == s.kill_at) die();
    if (s.signal_at > 0 && s.calls == s.signal_at) deliver(s.signal);
    if (!s.log) return;
    if (std::FILE* f = std::fopen(s.log, "wb")) {
        for (const char* n : s.names)
            std::fprintf(f, "%s\n", n);
        std::fclose(f);
    }
}

}  // namespace host::seam
