/* The MS-DOS program: a small-model .EXE, its code in one segment and its data, heap and stack
   in another.
   - Code: CS is the load segment (the paragraph behind the 32-byte MZ header), code offsets
     start at 0.
   - Data: DS = SS = ES is the first paragraph behind the code. Its first 16 bytes are zero and
     hold nothing, so that no object lies at offset 0, the null pointer. Then come the texts, the
     data, the zero-initialised data, the near heap and the stack.
   - DOS sets SS:SP from the header; _start sets DS and ES from SS. The program needs no
     relocation: nothing in it names a segment but the code's entry, which reads SS.
   - The header asks for just the memory that the data segment uses, its reserves included,
     so the far blocks get all the rest of conventional memory. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

/* What the near heap and the stack may take at the most (the runs measured peak at about 1.2 KB
   of heap and 2.1 KB of stack). */
__heap_bytes = 4096;
__stack_bytes = 4096;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)
    SHORT(__file_size % 512)
    SHORT((__file_size + 511) / 512)
    SHORT(0)                    /* no relocations */
    SHORT(2)                    /* header paragraphs */
    SHORT(__extra_paragraphs)   /* the memory beyond the loaded part, at least */
    SHORT(__extra_paragraphs)   /* and at the most */
    SHORT(__data_paragraph)     /* SS, from the load segment */
    SHORT(__stack_top)          /* SP */
    SHORT(0)
    SHORT(_start)               /* IP */
    SHORT(0)                    /* CS, from the load segment */
    SHORT(0x1C)
    SHORT(0)
    LONG(0)
  }

  /* The code segment. */
  .text 0 : AT(0x20) { *(.text.start) *(.text .text.*) }
  __code_end = .;
  __data_paragraph = (__code_end + 15) / 16;

  /* The data segment, in the file right behind the code's last paragraph. */
  .nullpad 0 : AT(0x20 + __data_paragraph * 16) { LONG(0) LONG(0) LONG(0) LONG(0) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(.init_array .init_array.*))
    __init_array_end = .;
  }
  __image_end = .;
  .bss (NOLOAD) : AT(0x800000) { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
  /* What the program writes before it reads it, which the entry need not clear. */
  .noinit (NOLOAD) : AT(0x800000) { *(.noinit .noinit.*) }
  . = ALIGN(16);
  __heap_start = .;
  __heap_end = __heap_start + __heap_bytes;
  __stack_top = __heap_end + __stack_bytes;
  __data_end = __stack_top;

  /* The carried images: in the file behind the part that DOS loads (the header counts only that
     part), numbered apart from the segments; the program reads them from its own file. */
  .farimg 0x100000 : AT(LOADADDR(.data) + SIZEOF(.data)) { __farimg_start = .; KEEP(*(.farimg)) }
  __farimg_file = LOADADDR(.farimg);
  __file_size = 0x20 + __data_paragraph * 16 + __image_end;
  __extra_paragraphs = (__data_end - __image_end + 15) / 16;
  /* The room that is left in each segment is what tools/dos_room reports, and what a test holds. */
  ASSERT(__code_end <= 0x10000, "the code does not fit its segment")
  ASSERT(__data_end <= 0x10000, "the data, heap and stack do not fit their segment")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}
