/* Section layout of a gauge module: code, one writable section for every record (the host
   writes into them; read-only literals join them), the export directory, resources and base
   relocations. No import table, no constructor lists, no unwind data, no symbols.
   This is GNU ld's way only: lld-link gets the same layout from its options in
   cmake/clang-msvc-i686.cmake, and nothing in the frame relies on either. */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(SORT(.data$*))
    *(.data.*)
    *(.rdata)
    *(SORT(.rdata$*))
    *(.rdata.*)
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(.bss.*)
    *(COMMON)
  }
  .edata BLOCK(__section_alignment__) :
  {
    *(.edata)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  /DISCARD/ :
  {
    *(.idata*)
    *(.eh_frame*)
    *(.ctors*) *(.dtors*) *(.CRT*) *(.tls*)
    *(.debug*) *(.zdebug*) *(.stab*)
    *(.drectve) *(.note*) *(.comment) *(.gnu.lto_*)
  }
}
