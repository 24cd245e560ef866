// The yardstick of a check: a .COM program that does nothing but end (status 0).
    .code16
    .text
    .globl _start
_start:
    movw $0x4C00, %ax
    int $0x21
