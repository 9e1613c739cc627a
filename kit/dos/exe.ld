/* A DOS program of the pixhdr kit: an MZ executable with no relocation entries.

   File:    the 32-byte MZ header, written here field by field, then the code, then the
            pictures' pixels, then the initialised data.
   Memory:  CS = the code, from offset 0 (the entry point first), at most 64 KiB.
            The pictures: the arrays of section .pixhdr.pixels (PIXHDR_PIXELS), each on a
            paragraph of its own and of any size, after the code. A picture's address is
            its offset in the image, from CS:0: the kit reaches its pixels through a segment
            register (CS + offset / 16), so they take no room in the data segment.
            DS = ES = SS = one 64 KiB data segment that starts on the paragraph after the
            pictures: a guard, read-only data (the palettes among them), the initialised
            data, then .bss and the stack, which are not in the file.
            The off-screen frame, in a program that turns it on (vga_double_buffer links
            the kit's section .pixhdr.frame): 64,000 bytes past the data segment, not in
            the file either; the kit reaches it through a segment register
            (CS + __frame_paragraph). Past it, the work area of packed pictures, where a
            program has one.

   The startup code finds the data segment as CS plus the code's and pictures' size in
   paragraphs, a constant of this link, so DOS need not patch any segment value. Every
   datum and the whole stack stay below offset FFF0h: a 16-bit segment ends at FFFFh, and
   g++'s code addresses data and stack with 32-bit registers, where a real CPU faults
   beyond it.

   What does not fit fails the link with one of the ASSERTs at the end; the kit's link.sh
   turns it into one line with the figures. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

DATA_TOP = 0xFFF0;           /* the initial stack pointer, and the end of all data */
MIN_STACK = 2048;            /* the program's calls, the BIOS's and interrupt handlers' */
HEADER_SIZE = 32;            /* two paragraphs */
SEGMENT_SIZE = 0x10000;      /* the most that one segment register reaches */
/* The most memory a program may ask DOS for (code, pictures and the 64 KiB data segment):
   576 KiB of the 640 KiB of conventional memory, leaving 64 KiB below it for DOS, its
   drivers, the command shell and the program's PSP. */
MEMORY_LIMIT = 0x90000;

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
        SHORT(__data_paragraphs)                /* SS, relative to the image */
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

    /* Addresses here are offsets in the image, past 64 KiB too: only the kit's drawing
       code reads them, through a segment of their own. */
    .pixels SIZEOF(.text) : AT(HEADER_SIZE + SIZEOF(.text)) {
        *(.pixhdr.pixels)
        . = ALIGN(16);
    }
    __data_paragraphs = (SIZEOF(.text) + SIZEOF(.pixels)) / 16;

    .data 0 : AT(HEADER_SIZE + SIZEOF(.text) + SIZEOF(.pixels)) {
        /* Nothing at DS:0, whose address would compare equal to a null pointer. */
        LONG(0)
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        __fini_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*)))
        KEEP(*(.fini_array))
        __fini_array_end = .;
        *(.data .data.*)
    }
    __file_size = HEADER_SIZE + SIZEOF(.text) + SIZEOF(.pixels) + SIZEOF(.data);

    /* Not in the file: DOS gives memory beyond the image as it was; the startup code
       zeroes it. */
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        __bss_end = .;
    }

    /* The off-screen frame, where a program has one: 64,000 bytes past the 64 KiB data
       segment, on a paragraph, its address an offset from CS:0; not in the file. */
    .frame (SIZEOF(.text) + SIZEOF(.pixels) + SEGMENT_SIZE) (NOLOAD) : {
        *(.pixhdr.frame)
    }
    __frame_paragraph = ADDR(.frame) / 16;
    __frame_size = SIZEOF(.frame);

    /* The kit's work area, where packed pictures drawn in part, clipped or keyed are
       unpacked: pixhdr_unpack_area, the common symbol that each packed picture's source
       gives its own size, the largest kept. Nothing else is common (the DOS flags have
       -fno-common). It lies past the 64 KiB data segment and the frame, on a paragraph,
       its address an offset from CS:0 as the pictures' are; not in the file. */
    .work (SIZEOF(.text) + SIZEOF(.pixels) + SEGMENT_SIZE + SIZEOF(.frame)) (NOLOAD) : {
        *(COMMON)
        . = ALIGN(16);
    }
    __work_size = SIZEOF(.work);
    __past_data = SIZEOF(.frame) + __work_size;
    /* The memory past the image: the rest of the data segment, then the frame and the work
       area, which start at its end (the image's last paragraph holds the data's last bytes). */
    __memory_top = __past_data > 0 ? SEGMENT_SIZE + __past_data : DATA_TOP;
    __extra_paragraphs = __past_data > 0 ? (__memory_top - ALIGN(SIZEOF(.data), 16)) / 16
                                         : (DATA_TOP - SIZEOF(.data) + 15) / 16;
    __memory_size = SIZEOF(.text) + SIZEOF(.pixels) + __memory_top;

    /* Nothing that a DOS program's file holds. Any other section is an error (link.sh has
       ld refuse orphans): it would land past the data, where no segment reaches it. */
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gcc_except_table .gcc_except_table.*)
                  *(.debug .debug_*) *(.zdebug_*) *(.line) *(.stab .stabstr) }
}

/* link.sh recognises these messages by their words after "pixhdr: ". */
ASSERT(SIZEOF(.text) <= SEGMENT_SIZE, "pixhdr: code over one segment")
ASSERT(__bss_end + MIN_STACK <= DATA_TOP, "pixhdr: data segment full")
ASSERT(__memory_size <= MEMORY_LIMIT, "pixhdr: more than conventional memory")
