/* A .COM program: one segment, the code at offset 0x100 behind the program segment prefix. */
OUTPUT_FORMAT(elf32-i386)
SECTIONS
{
  . = 0x100;
  .text : { *(.text .text.*) *(.rodata .rodata.*) *(.data .data.*) }
  /DISCARD/ : { *(.comment) *(.note*) }
}
