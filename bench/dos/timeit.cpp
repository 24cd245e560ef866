// make bench-dos, inside DOSBox: runs the lines of a plan, each a program started through EXEC
// (INT 21h, 4B00h) between two readings of the clock, and writes each run's time to a file.
//
// Usage: TIMEIT PLAN RESULTS. A plan line is `TAG FRESH PROGRAM TAIL...`: FRESH names a set file
// that is first copied to MAIN.SET (untimed; `-` for none). A result line is
// `TAG UNITS STATUS`, in units of the timer (1/1,193,182 s).
//
// The clock is the BIOS tick count at 0040:006C (18.2 Hz), with the position of the timer's
// channel 0 inside the current tick for the fraction: channel 0 is set to mode 2 with the BIOS's
// own period, so that the tick rate stays and its count falls evenly through each tick.
#include <cstddef>
#include <cstdint>

#include "host/dos_int21.h"

namespace {

using host::dos::int21;
using host::dos::near;
using host::dos::regs;

using far_u32 = volatile std::uint32_t __attribute__((address_space(257)));

void outb(std::uint16_t port, std::uint8_t v) { asm volatile("outb %0, %1" : : "a"(v), "Nd"(port)); }
std::uint8_t inb(std::uint16_t port)
{
    std::uint8_t v;
    asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

// The time in timer units, modulo 2^32 (about an hour): ticks * 65536 + the part of this tick.
std::uint32_t now()
{
    asm volatile("cli");
    outb(0x43, 0x00);  // latch channel 0
    const std::uint8_t lo = inb(0x40);
    const std::uint8_t hi = inb(0x40);
    outb(0x20, 0x0A);  // the interrupt controller's request register
    const bool pending = inb(0x20) & 1;
    asm volatile("mov %0, %%fs" : : "r"(std::uint16_t{0x40}) : "memory");
    std::uint32_t ticks = *reinterpret_cast<far_u32*>(std::uintptr_t{0x6C});
    asm volatile("sti");
    const auto part = static_cast<std::uint16_t>(-static_cast<std::uint16_t>(lo | hi << 8));
    // The count has wrapped but the tick's interrupt has not been served yet.
    if (pending && part < 0x8000) ++ticks;
    return ticks << 16 | part;
}

void timer_mode(std::uint8_t mode)
{
    outb(0x43, static_cast<std::uint8_t>(0x30 | mode << 1));  // channel 0, low then high byte
    outb(0x40, 0);
    outb(0x40, 0);  // 65,536: the BIOS's period
}

regs call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, const void* dx = nullptr)
{
    regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = near(dx);
    return int21(r);
}

void put(std::uint16_t h, const char* s)
{
    std::uint16_t n = 0;
    while (s[n])
        ++n;
    call(0x4000, h, n, s);
}

void put_number(std::uint16_t h, std::uint32_t v)
{
    char digits[12];
    int i = 11;
    digits[i] = '\0';
    do {
        digits[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    put(h, digits + i);
}

// The far block that set files are copied through.
std::uint16_t buffer_segment;

// Copies a set file to MAIN.SET: false when it cannot.
bool fresh_copy(const char* from)
{
    const regs in = call(0x3D00, 0, 0, from);
    if (in.carry) return false;
    const regs out = call(0x3C00, 0, 0, "MAIN.SET");
    bool ok = !out.carry;
    while (ok) {
        regs r;
        r.ax = 0x3F00;
        r.bx = in.ax;
        r.cx = 0xFFFF;
        r = host::dos::int21_ds(r, buffer_segment);
        if (r.carry || r.ax == 0) {
            ok = !r.carry;
            break;
        }
        const std::uint16_t n = r.ax;
        r = regs{};
        r.ax = 0x4000;
        r.bx = out.ax;
        r.cx = n;
        r = host::dos::int21_ds(r, buffer_segment);
        ok = !r.carry && r.ax == n;
    }
    call(0x3E00, in.ax);
    if (!out.carry) call(0x3E00, out.ax);
    return ok;
}

// The parameter block of EXEC.
struct [[gnu::packed]] exec_block {
    std::uint16_t environment;  // 0: a copy of ours
    std::uint16_t tail_offset, tail_segment;
    std::uint16_t fcb1_offset, fcb1_segment;
    std::uint16_t fcb2_offset, fcb2_segment;
};

char tail[128];
char fcb[37];
exec_block block;
}  // namespace

// DOS keeps no register but CS:IP across EXEC, so the stack is kept in the code segment (which
// real mode lets the program write) and put back from there.
asm(R"(
    .section .text.timeit_saved,"awx",@progbits
timeit_saved_ss:
    .word 0
timeit_saved_esp:
    .long 0
)");

namespace {

// Runs a program through EXEC: its status, or -1 when it could not be started.
int run(const char* program, const char* args)
{
    std::uint8_t n = 0;
    tail[1 + n++] = ' ';
    for (; *args && n < 126; ++args)
        tail[1 + n++] = *args;
    tail[0] = static_cast<char>(n);
    tail[1 + n] = '\r';
    std::uint16_t ds;
    asm volatile("mov %%ds, %0" : "=r"(ds));
    block = {0, near(tail), ds, near(fcb), ds, near(fcb), ds};
    bool failed;
    std::uint16_t ax = 0x4B00;
    asm volatile(
        "pushl %%ebp\n\t"
        "push %%ds\n\t"
        "push %%es\n\t"
        "movw %%ss, %%cs:timeit_saved_ss\n\t"
        "movl %%esp, %%cs:timeit_saved_esp\n\t"
        "push %%ds\n\t"
        "pop %%es\n\t"
        "int $0x21\n\t"
        "cli\n\t"
        "movw %%cs:timeit_saved_ss, %%ss\n\t"
        "movl %%cs:timeit_saved_esp, %%esp\n\t"
        "sti\n\t"
        "pop %%es\n\t"
        "pop %%ds\n\t"
        "popl %%ebp\n\t"
        "cld"
        : "+a"(ax), "=@ccc"(failed)
        : "d"(near(program)), "b"(near(&block))
        : "ecx", "esi", "edi", "memory", "cc");
    if (failed) return -1;
    return call(0x4D00).ax & 0xFF;
}

// The words of a plan line, cut in place: the tag, the set file to copy, the program, and the
// rest of the line (the program's command tail). False when the line has fewer than three words.
bool split(char* line, char* (&words)[4])
{
    for (int n = 0; n < 3; ++n) {
        while (*line == ' ')
            ++line;
        if (!*line) return false;
        words[n] = line;
        while (*line && *line != ' ')
            ++line;
        if (*line) *line++ = '\0';
    }
    words[3] = line;
    return true;
}

char plan[49152];  // a plan that does not fit is refused

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const regs p = call(0x3D00, 0, 0, argv[1]);
    if (p.carry) return 2;
    const regs got = call(0x3F00, p.ax, sizeof plan - 1, plan);
    call(0x3E00, p.ax);
    if (got.carry || got.ax == sizeof plan - 1) return 2;
    plan[got.ax] = '\0';
    const regs res = call(0x3C00, 0, 0, argv[2]);
    if (res.carry) return 2;
    const regs mem = call(0x4800, 0x1000);
    if (mem.carry) return 2;
    buffer_segment = mem.ax;
    timer_mode(2);
    for (char* line = plan; *line;) {
        char* end = line;
        while (*end && *end != '\n' && *end != '\r')
            ++end;
        char* next = end;
        while (*next == '\n' || *next == '\r')
            ++next;
        *end = '\0';
        char* words[4];
        if (split(line, words) && (words[1][0] == '-' || fresh_copy(words[1]))) {
            call(0x4100, 0, 0, "NEW.SET");
            const std::uint32_t t0 = now();
            const int status = run(words[2], words[3]);
            const std::uint32_t t1 = now();
            put(res.ax, words[0]);
            put(res.ax, " ");
            put_number(res.ax, t1 - t0);
            put(res.ax, " ");
            put_number(res.ax, static_cast<std::uint32_t>(status));
            put(res.ax, "\r\n");
        }
        line = next;
    }
    timer_mode(3);
    call(0x3E00, res.ax);
    return 0;
}
