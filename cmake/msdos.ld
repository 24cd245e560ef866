/* The MS-DOS program: a small-model .EXE whose code, data and stack share one 64 KB segment.
   The 32-byte MZ header makes DOS load the image at offset 0x100 of the program segment
   prefix's own segment (CS = SS = load segment - 0x10), as a .COM would be, and ask for the
   whole segment. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)
    SHORT(__file_size % 512)
    SHORT((__file_size + 511) / 512)
    SHORT(0)
    SHORT(2)
    SHORT(__extra_paragraphs)
    SHORT(__extra_paragraphs)
    SHORT(0xFFF0)
    SHORT(0xFFF0)
    SHORT(0)
    SHORT(0x100)
    SHORT(0xFFF0)
    SHORT(0x1C)
    SHORT(0)
    LONG(0)
  }
  .text 0x100 : AT(0x20) { *(.text.start) *(.text .text.*) }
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
  . = ALIGN(4);
  __heap_start = .;
  /* The carried images: in the file behind the part that DOS loads (the header counts only that
     part), numbered apart from the segment; the program reads them from its own file. */
  .farimg 0x100000 : AT(LOADADDR(.data) + SIZEOF(.data)) { __farimg_start = .; KEEP(*(.farimg)) }
  __farimg_file = LOADADDR(.farimg);
  __file_size = 0x20 + (__image_end - 0x100);
  __extra_paragraphs = (0x10000 - __image_end + 15) / 16;
  ASSERT(__heap_start < 0xFFF0 - 4096 - 3072, "the program leaves too little room for its heap and stack")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}
