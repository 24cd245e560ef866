// The freestanding runtime of the MS-DOS program: its start, its command line, its near heap,
// and the few library functions that the compiler and the C++ library headers call.
#include <cstddef>
#include <cstdint>
#include <new>

#include "host/dos_int21.h"

extern "C" {
extern char __bss_start[], __bss_end[], __heap_start[], __heap_end[], __data_end[];
extern void (*__init_array_start[])(), (*__init_array_end[])();
// The program segment prefix's segment, kept by _start: DS named it when DOS started the program.
std::uint16_t dos_psp_segment;
}

// The program's main; in a freestanding build it is an ordinary C++ function.
int main(int argc, char** argv);

namespace {

// The near heap: a list of blocks, each with a header of its size and whether it is free.
struct chunk {
    std::uint16_t size;  // bytes after the header
    std::uint16_t free;
};
char* heap_begin;
char* heap_end;

chunk* first() { return reinterpret_cast<chunk*>(heap_begin); }
chunk* next(chunk* c)
{
    return reinterpret_cast<chunk*>(reinterpret_cast<char*>(c) + sizeof(chunk) + c->size);
}

void* take(std::size_t n)
{
    n = (n + 3) & ~static_cast<std::size_t>(3);
    for (chunk* c = first(); reinterpret_cast<char*>(c) < heap_end; c = next(c)) {
        if (!c->free) continue;
        // Free neighbours are merged as they are met.
        while (reinterpret_cast<char*>(next(c)) < heap_end && next(c)->free)
            c->size = static_cast<std::uint16_t>(c->size + sizeof(chunk) + next(c)->size);
        if (c->size < n) continue;
        if (c->size >= n + sizeof(chunk) + 8) {
            chunk* rest = reinterpret_cast<chunk*>(reinterpret_cast<char*>(c) + sizeof(chunk) + n);
            rest->size = static_cast<std::uint16_t>(c->size - n - sizeof(chunk));
            rest->free = 1;
            c->size = static_cast<std::uint16_t>(n);
        }
        c->free = 0;
        return reinterpret_cast<char*>(c) + sizeof(chunk);
    }
    return nullptr;
}

void give(void* p)
{
    if (p) reinterpret_cast<chunk*>(static_cast<char*>(p) - sizeof(chunk))->free = 1;
}

// The command tail of the program segment prefix, split at blanks and tabs.
constexpr int MAX_ARGS = 64;
// Both are written before they are read: the entry does not clear them.
[[gnu::section(".noinit")]] char tail[128];
[[gnu::section(".noinit")]] char* args[MAX_ARGS + 1];
char program_name[] = "VORDANT";

int split_tail()
{
    // The tail lies at offset 80h of the program segment prefix, its length first: copied in one
    // repeated move.
    const unsigned typed = host::dos::psp_byte(0x80);
    std::uint32_t length = typed < 127 ? typed : 127;
    std::uint32_t from = 0x81;
    char* to = tail;
    tail[length] = '\0';
    asm volatile("mov %[psp], %%fs\n\trep movsb %%fs:(%%esi), %%es:(%%edi)"
                 : "+D"(to), "+S"(from), "+c"(length)
                 : [psp] "r"(dos_psp_segment)
                 : "memory");
    int argc = 0;
    args[argc++] = program_name;
    char* p = tail;
    while (*p && argc < MAX_ARGS) {
        while (*p == ' ' || *p == '\t' || *p == '\r')
            *p++ = '\0';
        if (!*p) break;
        args[argc++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r')
            ++p;
    }
    args[argc] = nullptr;
    return argc;
}

}  // namespace

extern "C" {

// The string instructions move a byte, or four, per step: a loop of moves through registers
// takes five or six instructions a byte, which a slow 386 feels.
void* memcpy(void* to, const void* from, std::size_t n)
{
    void* d = to;
    asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t n)
{
    if (to <= from) return memcpy(to, from, n);
    // Backwards, from the last byte, where the blocks overlap that way.
    void* d = static_cast<char*>(to) + n - 1;
    from = static_cast<const char*>(from) + n - 1;
    asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
    return to;
}

void* memset(void* to, int c, std::size_t n)
{
    void* d = to;
    asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return to;
}

// The searches and the comparison with the repeated scan and compare, for the same reason.
int memcmp(const void* a, const void* b, std::size_t n)
{
    if (n == 0) return 0;
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    bool same;
    asm("repe cmpsb %%es:(%%edi), (%%esi)" : "+S"(x), "+D"(y), "+c"(n), "=@ccz"(same) : : "memory");
    return same ? 0 : x[-1] - y[-1];
}

void* memchr(const void* p, int c, std::size_t n)
{
    if (n == 0) return nullptr;
    const auto* s = static_cast<const unsigned char*>(p);
    bool found;
    asm("repne scasb %%es:(%%edi), %%al" : "+D"(s), "+c"(n), "=@ccz"(found) : "a"(c) : "memory");
    return found ? const_cast<unsigned char*>(s - 1) : nullptr;
}

std::size_t strlen(const char* s)
{
    std::size_t left = ~std::size_t{0};
    asm("repne scasb %%es:(%%edi), %%al" : "+D"(s), "+c"(left) : "a"(0) : "memory");
    return ~left - 1;
}

// Nothing is destroyed at the end: the program ends through function 4Ch.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;

// Called by _start with the segments and the stack set and the zero-initialised data cleared:
// gives back the memory above the data segment's stack for the far blocks, runs the
// constructors, and runs main.
[[noreturn]] void dos_start()
{
    std::uint16_t data;
    asm volatile("mov %%ss, %0" : "=r"(data));
    host::dos::regs r;
    r.ax = 0x4A00;
    r.bx = static_cast<std::uint16_t>(data - dos_psp_segment +
                                      (reinterpret_cast<std::uintptr_t>(__data_end) + 15) / 16);
    if (host::dos::int21_with_es(r, dos_psp_segment).carry) host::dos::terminate(1);
    heap_begin = __heap_start;
    heap_end = __heap_end;
    auto* whole = reinterpret_cast<chunk*>(heap_begin);
    whole->size = static_cast<std::uint16_t>(heap_end - heap_begin - sizeof(chunk));
    whole->free = 1;
    for (auto* f = __init_array_start; f < __init_array_end; ++f)
        (*f)();
    const int argc = split_tail();
    host::dos::terminate(static_cast<std::uint8_t>(main(argc, args)));
}

}  // extern "C"

// The entry. Until the processor is known to be a 386 or later, only 8086 instructions: on an
// 8086 or 8088 bits 12 to 15 of FLAGS cannot be cleared, on a 286 in real mode bits 12 to 14
// cannot be set (a 386 in virtual-8086 mode can set NT, bit 14, at least). An older processor
// gets one line and status 1 (its text lies in the code segment). Then FLAGS are put back as they
// came; DS and ES take the data segment, which DOS made SS; the stack pointer's upper half is
// cleared, since the code addresses the stack through ESP; the zero-initialised data are cleared
// four bytes a step (the heap behind them is aligned to 16); and the segment prefix's segment,
// which DS named, is kept.
asm(R"(
    .section .text.start,"ax",@progbits
    .globl _start
_start:
    pushfw
    pushfw
    popw %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je .Lold_cpu
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    testw $0x7000, %ax
    jnz .Lcpu_ok
.Lold_cpu:
    popfw
    pushw %cs
    popw %ds
    movw $0x4000, %ax
    movw $1, %bx
    movw $dos_386_ok - dos_cpu_text, %cx
    movw $dos_cpu_text, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21
    .globl dos_cpu_text
dos_cpu_text:
    .ascii "VORDANT needs an 80386 or later processor.\r\n"
    .globl dos_386_ok
dos_386_ok:
.Lcpu_ok:
    popfw
    movw %ds, %dx
    movw %ss, %bx
    movw %bx, %ds
    movw %bx, %es
    cli
    movl $__stack_top, %esp
    sti
    cld
    movl $__bss_start, %edi
    movl $__bss_end + 3, %ecx
    subl %edi, %ecx
    shrl $2, %ecx
    xorl %eax, %eax
    rep stosl %eax, %es:(%edi)
    movw %dx, dos_psp_segment
    calll dos_start
)");

void* operator new(std::size_t n)
{
    void* p = take(n);
    if (!p) host::dos::terminate(1);  // the near heap holds only texts and paths: never exhausted in practice
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }

// The C++ library's error hooks: there are no exceptions, so each ends the run as a failure.
namespace std {
[[noreturn]] void __throw_bad_alloc() { host::dos::terminate(1); }
[[noreturn]] void __throw_bad_array_new_length() { host::dos::terminate(1); }
[[noreturn]] void __throw_length_error(const char*) { host::dos::terminate(1); }
[[noreturn]] void __throw_logic_error(const char*) { host::dos::terminate(1); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { host::dos::terminate(1); }
}  // namespace std
