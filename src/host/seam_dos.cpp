// The fault-injection seam of the MS-DOS test build. Its settings come from the DOS environment
// (SET in the batch file that runs it):
//   VORDANT_FAIL_AT=N  host call N fails as the system would make it fail
//   VORDANT_KILL_AT=N  the program stops with function 4Ch once host call N has returned, with no
//                      clean-up at all, as a reset stops it; its status is then 99
//   VORDANT_CALL_LOG=F the calls of the run, one name a line, are written to F at exit
//   VORDANT_SIGNAL_AT=N Ctrl-C is pressed once host call N has returned: INT 23h, as DOS calls it
#include "host/dos_int21.h"
#include "host/seam.h"

namespace host::seam {
namespace {

constexpr std::uint8_t STOPPED = 99;

struct settings {
    bool loaded = false;
    long fail_at = 0;
    long kill_at = 0;
    long signal_at = 0;
    char log_path[80] = {};
    char log[2048] = {};
    std::size_t log_used = 0;
    long calls = 0;
} s;

bool starts_with(const char* text, const char* prefix)
{
    while (*prefix)
        if (*text++ != *prefix++) return false;
    return true;
}

// Reads the settings from the DOS environment.
void load()
{
    s.loaded = true;
    char entry[128];
    for (std::size_t at = dos::environment_string(0, entry, sizeof entry); entry[0] != '\0' && at < 32768;
         at = dos::environment_string(at, entry, sizeof entry)) {
        auto number = [&](const char* prefix) {
            long v = 0;
            for (const char* p = entry + __builtin_strlen(prefix); *p >= '0' && *p <= '9'; ++p)
                v = v * 10 + (*p - '0');
            return v;
        };
        if (starts_with(entry, "VORDANT_FAIL_AT=")) s.fail_at = number("VORDANT_FAIL_AT=");
        if (starts_with(entry, "VORDANT_KILL_AT=")) s.kill_at = number("VORDANT_KILL_AT=");
        if (starts_with(entry, "VORDANT_SIGNAL_AT=")) s.signal_at = number("VORDANT_SIGNAL_AT=");
        if (starts_with(entry, "VORDANT_CALL_LOG=")) {
            const char* p = entry + __builtin_strlen("VORDANT_CALL_LOG=");
            std::size_t i = 0;
            while (*p && i + 1 < sizeof s.log_path)
                s.log_path[i++] = *p++;
            s.log_path[i] = '\0';
        }
    }
}

// Ctrl-C, once: INT 23h as DOS raises it. The handler's own host calls come through here too.
void ctrl_c()
{
    s.signal_at = 0;
    asm volatile("int $0x23" ::: "memory");
}

void note(const char* name)
{
    if (!s.log_path[0]) return;
    while (*name && s.log_used + 2 < sizeof s.log)
        s.log[s.log_used++] = *name++;
    if (s.log_used + 1 < sizeof s.log) s.log[s.log_used++] = '\n';
}

}  // namespace

bool fail(const char* name)
{
    if (!s.loaded) load();
    if (s.kill_at > 0 && s.calls == s.kill_at) dos::terminate(STOPPED);  // call kill_at has returned
    if (s.signal_at > 0 && s.calls == s.signal_at) ctrl_c();
    ++s.calls;
    note(name);
    return s.calls == s.fail_at;
}

void finish()
{
    if (!s.loaded) load();
    if (s.kill_at > 0 && s.calls == s.kill_at) dos::terminate(STOPPED);
    if (s.signal_at > 0 && s.calls == s.signal_at) ctrl_c();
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
    r.dx = dos::near(s.log);
    dos::int21(r);
    r = {};
    r.ax = 0x3E00;
    r.bx = h;
    dos::int21(r);
}

}  // namespace host::seam
