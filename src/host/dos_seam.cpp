// The fault-injection seam of the MS-DOS test build. Its settings come from the DOS environment
// (SET in the batch file that runs it):
//   VORDANT_FAIL_AT=N  host call N fails as the system would make it fail
//   VORDANT_KILL_AT=N  the program stops with function 4Ch once host call N has returned, with no
//                      clean-up at all, as a reset stops it; its status is then 99
//   VORDANT_CALL_LOG=F the calls of the run, one name a line, are written to F at exit
//   VORDANT_TRACE=F    the operations that change the disk, written to F as they are made, in
//                      the form of the other hosts' seam (host/seam.cpp)
//   VORDANT_SIGNAL_AT=N Ctrl-C is pressed once host call N has returned: INT 23h, as DOS calls it
#include "host/dos_int21.h"
#include "host/seam.h"
#include "host/system.h"

namespace host::seam {
namespace {

constexpr std::uint8_t STOPPED = 99;

struct settings {
    bool loaded = false;
    long fail_at = 0;
    long kill_at = 0;
    long signal_at = 0;
    char log_path[80] = {};
    char trace_path[80] = {};
    std::uint16_t traced = 0;  // the trace file's handle once it is open
    std::uintptr_t log = 0;    // a block of conventional memory beyond the segment, which is full
    std::size_t log_used = 0;
    long calls = 0;
} s;

// The text behind `prefix` where `text` begins with it, or null.
const char* behind(const char* text, const char* prefix)
{
    while (*prefix)
        if (*text++ != *prefix++) return nullptr;
    return text;
}

// Reads the settings from the DOS environment.
void load()
{
    s.loaded = true;
    static const char* const names[] = {"VORDANT_FAIL_AT=", "VORDANT_KILL_AT=", "VORDANT_SIGNAL_AT="};
    long* const numbers[] = {&s.fail_at, &s.kill_at, &s.signal_at};
    char entry[128];
    for (std::size_t at = dos::environment_string(0, entry, sizeof entry); entry[0] != '\0' && at < 32768;
         at = dos::environment_string(at, entry, sizeof entry)) {
        for (std::size_t k = 0; k < 3; ++k) {
            const char* p = behind(entry, names[k]);
            for (long v = 0; p && *p >= '0' && *p <= '9'; ++p)
                *numbers[k] = v = v * 10 + (*p - '0');
        }
        char* const paths[] = {s.log_path, s.trace_path};
        static const char* const path_names[] = {"VORDANT_CALL_LOG=", "VORDANT_TRACE="};
        for (std::size_t k = 0; k < 2; ++k) {
            std::size_t i = 0;
            for (const char* p = behind(entry, path_names[k]); p && *p && i + 1 < sizeof s.log_path;)
                paths[k][i++] = *p++;
        }
    }
}

// Ctrl-C, once: INT 23h as DOS raises it. The handler's own host calls come through here too.
void ctrl_c()
{
    s.signal_at = 0;
    asm volatile("int $0x23" ::: "memory");
}

constexpr std::size_t LOG_BYTES = 32768;

void note(const char* name)
{
    if (!s.log_path[0]) return;
    if (!s.log) s.log = sys::alloc_far(LOG_BYTES, false);
    const std::size_t n = __builtin_strlen(name);
    if (!s.log || s.log_used + n + 1 > LOG_BYTES) return;
    sys::far_store(s.log, s.log_used, name, n);
    sys::far_store(s.log, s.log_used + n, "\n", 1);
    s.log_used += n + 1;
}

// What happens once the last host call has returned: the stop or the Ctrl-C chosen for it.
void returned()
{
    if (!s.loaded) load();
    if (s.kill_at > 0 && s.calls == s.kill_at) dos::terminate(STOPPED);
    if (s.signal_at > 0 && s.calls == s.signal_at) ctrl_c();
}

}  // namespace

bool fail(const char* name)
{
    returned();
    ++s.calls;
    note(name);
    return s.calls == s.fail_at;
}

namespace {

// n bytes at seg:at to the trace file.
void trace_out(std::uint16_t seg, std::size_t at, std::size_t n)
{
    dos::regs r;
    r.ax = 0x4000;
    r.bx = s.traced;
    r.cx = static_cast<std::uint16_t>(n);
    r.dx = static_cast<std::uint16_t>(at);
    dos::int21_ds(r, seg);
}

}  // namespace

void trace_far(op what, std::intptr_t h, std::int64_t pos, std::uintptr_t block, std::size_t at,
               std::size_t n)
{
    if (!s.loaded) load();
    if (!s.trace_path[0]) return;
    if (!s.traced) {
        dos::regs r;
        r.ax = 0x3C00;
        r.dx = dos::near(s.trace_path);
        r = dos::int21(r);
        if (r.carry) s.trace_path[0] = '\0';
        if (r.carry) return;
        s.traced = r.ax;
    }
    const std::uint32_t head[4] = {static_cast<std::uint32_t>(what), static_cast<std::uint32_t>(h),
                                   static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(n)};
    std::uint16_t ds;
    asm("mov %%ds, %0" : "=r"(ds));
    trace_out(ds, dos::near(head), sizeof head);
    if (n) trace_out(static_cast<std::uint16_t>(block), at, n);
}

void trace(op what, std::intptr_t h, std::int64_t pos, const void* data, std::size_t n)
{
    std::uint16_t ds;
    asm("mov %%ds, %0" : "=r"(ds));
    trace_far(what, h, pos, ds, dos::near(data), n);
}

void finish()
{
    returned();
    if (!s.log_path[0]) return;
    dos::regs r;
    r.ax = 0x3C00;
    r.dx = dos::near(s.log_path);
    r = dos::int21(r);
    if (r.carry) return;
    const std::uint16_t h = r.ax;
    r = {};
    r.ax = 0x4000;
    r.bx = h;
    r.cx = static_cast<std::uint16_t>(s.log_used);
    r.dx = 0;
    if (s.log) dos::int21_ds(r, static_cast<std::uint16_t>(s.log));
    r = {};
    r.ax = 0x3E00;
    r.bx = h;
    dos::int21(r);
}

}  // namespace host::seam
