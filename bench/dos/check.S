// The yardstick below a check: a .COM program that reads what any check of MAIN.SET must read,
// its version word, its entry count and its directory (INT 21h), and ends; it looks at nothing.
    .code16
    .text
    .globl _start
_start:
    movw $0x3D00, %ax          // open MAIN.SET for reading
    movw $name, %dx
    int $0x21
    jc fail
    movw %ax, %bx
    movw $0x3F00, %ax          // the version word and the entry count
    movw $4, %cx
    movw $head, %dx
    int $0x21
    jc fail
    movw $80, %ax              // the directory: 80 bytes an entry, into the 64 KB above the program
    mulw head + 2
    movw %ax, %cx
    movw %cs, %ax
    addw $0x1000, %ax
    movw %ax, %ds
    movw $0x3F00, %ax
    xorw %dx, %dx
    int $0x21
    jc fail
    movw $0x3E00, %ax
    int $0x21
    movw $0x4C00, %ax
    int $0x21
fail:
    movw $0x4C01, %ax
    int $0x21
name:
    .asciz "MAIN.SET"
head:
    .word 0, 0
