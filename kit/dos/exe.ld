/* PIXVIEW.EXE: a DOS MZ executable with two segments and no relocation entries.

   File:    the 32-byte MZ header, written here field by field, then the code, then the
            initialised data.
   Memory:  CS = the code, from offset 0 (the entry point first).
            DS = ES = SS = one 64 KiB data segment that starts on the paragraph after the
            code: a guard, read-only data, the initialised data (the picture's PALDATA and
            PICDATA among them), then .bss and the stack, which are not in the file.

   The startup code finds the data segment as CS plus the code's size in paragraphs, a
   constant of this link, so DOS need not patch any segment value. Every datum and the
   whole stack stay below offset FFF0h: a 16-bit segment ends at FFFFh, and g++'s code
   addresses data and stack with 32-bit registers, where a real CPU faults beyond it. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

DATA_TOP = 0xFFF0;           /* the initial stack pointer, and the end of all data */
MIN_STACK = 512;             /* our calls, the BIOS's and interrupt handlers' on our stack */
HEADER_SIZE = 32;            /* two paragraphs */

SECTIONS
{
    .header 0 : AT(0) {
        SHORT(0x5A4D)                           /* "MZ" */
        SHORT(__file_size % 512)                /* bytes in the last 512-byte page */
        SHORT((__file_size + 511) / 512)        /* pages in the file, the last one partial */
        SHORT(0)                                /* relocation entries */
        SHORT(HEADER_SIZE / 16)                 /* header size in paragraphs */
        SHORT(__extra_paragraphs)               /* memory needed beyond the image ... */
        SHORT(__extra_paragraphs)               /* ... and wanted: the same, never 0 */
        SHORT(__code_paragraphs)                /* SS, relative to the image */
        SHORT(DATA_TOP)                         /* SP */
        SHORT(0)                                /* checksum, unused */
        SHORT(_start)                           /* IP */
        SHORT(0)                                /* CS, relative to the image */
        SHORT(0x1C)                             /* relocation table offset (the table is empty) */
        SHORT(0)                                /* overlay number: the main program */
        LONG(0)                                 /* pad to two paragraphs */
    }

    .text 0 : AT(HEADER_SIZE) {
        *(.startup)
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_paragraphs = SIZEOF(.text) / 16;

    .data 0 : AT(HEADER_SIZE + SIZEOF(.text)) {
        /* Nothing at DS:0, whose address would compare equal to a null pointer. */
        LONG(0)
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
    }
    __file_size = HEADER_SIZE + SIZEOF(.text) + SIZEOF(.data);

    /* Not in the file: DOS gives memory beyond the image as it was; the startup code
       zeroes it. */
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __extra_paragraphs = (DATA_TOP - SIZEOF(.data) + 15) / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.text) <= 0x10000, "pixview: the DOS program's code does not fit one 64 KiB segment")
ASSERT(__bss_end + MIN_STACK <= DATA_TOP, "pixview: the picture does not fit the DOS program's 64 KiB data segment")
