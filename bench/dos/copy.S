// The yardstick of a rewrite: a .COM program that copies MAIN.SET to NEW.SET in reads and writes
// of 65,535 bytes (INT 21h), commits the copy and ends; the least any DOS program can do.
    .code16
    .text
    .globl _start
_start:
    movw $0x3D00, %ax          // open MAIN.SET for reading
    movw $from, %dx
    int $0x21
    jc fail
    movw %ax, %si
    movw $0x3C00, %ax          // create NEW.SET
    xorw %cx, %cx
    movw $to, %dx
    int $0x21
    jc fail
    movw %ax, %di
    movw %cs, %ax              // the buffer: the 64 KB above the program's own, which a .COM owns
    addw $0x1000, %ax
    movw %ax, %ds
next:
    movw $0x3F00, %ax
    movw %si, %bx
    movw $0xFFFF, %cx
    xorw %dx, %dx
    int $0x21
    jc fail
    testw %ax, %ax
    jz done
    movw %ax, %cx
    movw $0x4000, %ax
    movw %di, %bx
    int $0x21
    jc fail
    jmp next
done:
    movw $0x6800, %ax          // commit NEW.SET
    movw %di, %bx
    int $0x21
    movw $0x3E00, %ax
    int $0x21
    movw $0x3E00, %ax
    movw %si, %bx
    int $0x21
    movw $0x4C00, %ax
    int $0x21
fail:
    movw $0x4C01, %ax
    int $0x21
from:
    .asciz "MAIN.SET"
to:
    .asciz "NEW.SET"
