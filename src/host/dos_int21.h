// The MS-DOS services (INT 21h) as the DOS half of the host layer calls them.
#pragma once

#include <cstdint>

namespace host::dos {

// Registers in and out of one call; carry is set when the call failed (ax then holds the error).
struct regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    bool carry = false;
};

// The program's own data lie in one segment: a near pointer's offset is its 32-bit value.
inline std::uint16_t near(const void* p)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

inline regs int21(regs r)
{
    bool cf;
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(cf)
                 :
                 : "memory", "cc");
    r.carry = cf;
    return r;
}

// The same with DS set to `ds` for the call (a buffer in another segment, at DS:DX).
inline regs int21_ds(regs r, std::uint16_t ds)
{
    bool cf;
    asm volatile("push %%ds\n\tmov %[seg], %%ds\n\tint $0x21\n\tpop %%ds"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(cf)
                 : [seg] "S"(ds)
                 : "memory", "cc");
    r.carry = cf;
    return r;
}

// The same with ES equal to DS (rename: the new name at ES:DI).
inline regs int21_es(regs r)
{
    bool cf;
    asm volatile("push %%es\n\tpush %%ds\n\tpop %%es\n\tint $0x21\n\tpop %%es"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(cf)
                 :
                 : "memory", "cc");
    r.carry = cf;
    return r;
}

// The same with ES set to `es` (memory blocks: free, resize).
inline regs int21_with_es(regs r, std::uint16_t es)
{
    bool cf;
    asm volatile("push %%es\n\tmov %[seg], %%es\n\tint $0x21\n\tpop %%es"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(cf)
                 : [seg] "S"(es)
                 : "memory", "cc");
    r.carry = cf;
    return r;
}

// Ends the program with this status (function 4Ch).
[[noreturn]] inline void terminate(std::uint8_t status)
{
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4C00 | status)));
    __builtin_unreachable();
}

}  // namespace host::dos
