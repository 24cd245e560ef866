// The MS-DOS services (INT 21h) as the DOS half of the host layer calls them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::dos {

// Registers in and out of one call; carry is set when the call failed (ax then holds the error).
struct regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    bool carry = false;
};

// The program's own data, heap and stack lie in one segment, DS = SS = ES: a near pointer's offset
// is its 32-bit value.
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

}  // namespace host::dos

extern "C" std::uint16_t dos_psp_segment;  // kept by the program's entry

namespace host::dos {

// A byte or a word of the program segment prefix, which lies outside the data segment.
inline std::uint8_t psp_byte(std::uint16_t at)
{
    std::uint8_t b;
    asm volatile("mov %[seg], %%fs\n\tmovb %%fs:(%k[at]), %[b]"
                 : [b] "=q"(b)
                 : [seg] "r"(dos_psp_segment), [at] "r"(static_cast<std::uint32_t>(at))
                 : "memory");
    return b;
}

inline std::uint16_t psp_word(std::uint16_t at)
{
    return static_cast<std::uint16_t>(psp_byte(at) | psp_byte(static_cast<std::uint16_t>(at + 1)) << 8);
}

// The environment block, whose segment is at offset 2Ch of the program segment prefix: strings
// NAME=value, each ending in a NUL, then an empty string, a word, and the program's own path.
// Copies the string that starts at offset `at` of the block into buf (cut to fit, NUL-ended),
// and gives the offset behind it; at the empty string that ends the strings, buf is empty.
inline std::size_t environment_string(std::size_t at, char* buf, std::size_t size)
{
    using env_byte = volatile char __attribute__((address_space(257)));  // FS-relative
    const std::uint16_t env = psp_word(0x2C);
    asm volatile("mov %0, %%fs" : : "r"(env) : "memory");
    std::size_t n = 0;
    while (at < 32768) {
        const char c = *reinterpret_cast<env_byte*>(at++);
        if (c == '\0') break;
        if (n + 1 < size) buf[n++] = c;
    }
    buf[n] = '\0';
    return at;
}

// The program's own path, behind the environment strings: they end with an empty one, found
// with the repeated scan (not byte by byte), and a word.
inline void program_path(char* buf, std::size_t size)
{
    const std::uint16_t env = psp_word(0x2C);
    std::uint32_t at = 0;
    std::size_t left = 32768;
    asm("push %%es\n\t"
        "mov %[env], %%es\n"
        "1:\n\t"
        "scasb %%es:(%%edi), %%al\n\t"
        "je 2f\n\t"
        "repne scasb %%es:(%%edi), %%al\n\t"
        "jecxz 2f\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "pop %%es"
        : "+D"(at), "+c"(left)
        : [env] "r"(env), "a"(0)
        : "memory", "cc");
    environment_string(at + 2, buf, size);  // past the word that counts the strings behind
}

// Ends the program with this status (function 4Ch).
[[noreturn]] inline void terminate(std::uint8_t status)
{
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4C00 | status)));
    __builtin_unreachable();
}

}  // namespace host::dos
