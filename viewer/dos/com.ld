/* A DOS .COM program: one 64 KiB segment, loaded at offset 0100h, our startup code first.
   Code, data, .bss and the stack all share the segment. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

STACK_SIZE = 4096;

SECTIONS
{
    . = 0x100;
    .text : {
        *(.startup)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }

    /* Not in the file: zeroed by the startup code. */
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
    }
    . = ALIGN(16);
    . += STACK_SIZE;
    __stack_top = .;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

/* ESP must stay below 10000h (its upper half zero) for g++'s 16-bit code. */
ASSERT(__stack_top <= 0xFFF0, "pixview: the picture does not fit a .COM program: code, data, the picture and a 4 KiB stack must fit in 64 KiB; use a smaller picture or fewer colours")
