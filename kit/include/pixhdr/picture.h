/* pixhdr/picture.h: a picture as pixhdr_add_picture compiles it into a program.

   Usable from C and C++. A picture named "title" comes with title.h, which declares
   `extern const struct pixhdr_picture title_picture;` beside title_PALDATA and the
   TITLE_WIDTH, TITLE_HEIGHT and TITLE_COLORS macros. Programs read the fields below; the
   pixels are drawn by the functions of <pixhdr/vga.h>. */
#ifndef PIXHDR_PICTURE_H
#define PIXHDR_PICTURE_H

struct pixhdr_picture {
    int width;                    /* pixels to a row */
    int height;                   /* rows */
    int colors;                   /* palette entries */
    const unsigned char *palette; /* colors red, green, blue triples of 6-bit DAC values */
    /* Where the pixels are, for the library alone: on Linux their rows, top first; in a
       DOS program a place of their own outside the data segment, which a pointer of the
       program cannot reach. */
    const void *pixel_place;
    /* The runs of opaque pixels of a picture whose see-through index is 0, for
       vga_draw_keyed with key 0; 0 where there are none (the pixels are then keyed one by
       one), so an initialiser of the five fields above stays valid. Kept where the pixels
       are. Unsigned 16-bit numbers: first, for each row and one more, where its runs start
       (counted in numbers from the first); then each run as its first column and its
       length, a row's runs left to right, up to where the next row's start. */
    const void *runs;
    /* 0 for a picture whose pixels are stored as they are. For one stored packed
       (pixhdr_add_picture's PACK), the count of its packed bytes, which then lie at
       pixel_place instead of its pixels; the kit unpacks them as it draws. 0 by default, so
       an initialiser of the six fields above stays valid. */
    unsigned long packed_bytes;
};

/* What the pictures' pixel arrays are declared with. In a DOS program of the kit each
   picture's pixels lie in a section of their own, which the kit's linker script places
   outside the 64 KiB data segment on a paragraph. Another compiler's program may define it
   first (for example -DPIXHDR_PIXELS=__far). */
#if !defined(PIXHDR_PIXELS)
#if defined(PIXHDR_DOS)
#define PIXHDR_PIXELS __attribute__((section(".pixhdr.pixels"), aligned(16)))
#else
#define PIXHDR_PIXELS
#endif
#endif

#endif
