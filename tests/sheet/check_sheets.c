/* Every frame of the sheets of sheets.h, read as the kit reads it, through its picture: the
   frame's size, colours and palette, and each pixel's colour against the pixel of the
   sheet's PNG it was cut from (make_sheet.py: pixel (x, y) is entry (x * 7 + y * 13) % 251,
   entry i the DAC colour (i % 64, i / 4 % 64, 63 - i % 64)). Built as C or as C++. Laid out
   for DOS (PIXHDR_DOS), every frame starts on a paragraph, padded with zeros to the next. */
#include "sheets.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

struct sheet {
    const char *name;
    int width, height;                     /* the sheet's */
    int frame_width, frame_height, frames; /* what the build was asked for and must keep */
    int macro_width, macro_height, macro_frames, colors;
    const unsigned char *palette;
    const struct pixhdr_picture *pictures;
    size_t pictures_size;
    const void *pixels; /* <name>_PICDATA, which a DOS program does not declare */
    size_t pixels_size;
};

#if defined(PIXHDR_DOS)
#define PIXELS(name) NULL, 0
#else
#define PIXELS(name) name##_PICDATA, sizeof name##_PICDATA
#endif

#define SHEET(name, NAME, width, height, frame_width, frame_height, frames)                     \
    {#name, width, height, frame_width, frame_height, frames, NAME##_WIDTH, NAME##_HEIGHT,     \
     NAME##_FRAMES, NAME##_COLORS, name##_PALDATA, name##_picture, sizeof name##_picture,       \
     PIXELS(name)},

static const struct sheet sheets[] = {SHEETS(SHEET)};

static int wrong(const struct sheet *sheet, int frame, const char *what)
{
    printf("%s, frame %d: %s\n", sheet->name, frame, what);
    return 1;
}

/* The frame's rows, from the paragraph it starts on in a DOS program, and the zeros after it. */
static int check_place(const struct sheet *sheet, int frame, const unsigned char *place)
{
    const size_t bytes = (size_t)sheet->frame_width * (size_t)sheet->frame_height;
    const size_t padded = (bytes + 15) / 16 * 16;
    size_t i;
#if defined(PIXHDR_DOS)
    const unsigned char *first = (const unsigned char *)sheet->pictures[0].pixel_place;
    if ((uintptr_t)place % 16 != 0 || place != first + (size_t)frame * padded)
        return wrong(sheet, frame, "not on its paragraph after the frame before");
    for (i = bytes; i < padded; ++i)
        if (place[i] != 0)
            return wrong(sheet, frame, "padding that is not zero");
#else
    (void)padded;
    (void)i;
    if (place != (const unsigned char *)sheet->pixels + (size_t)frame * bytes)
        return wrong(sheet, frame, "its pixels are not its row of <name>_PICDATA");
#endif
    return 0;
}

static int check_pixels(const struct sheet *sheet, int frame, const unsigned char *place)
{
    const int across = sheet->width / sheet->frame_width;
    const int left = frame % across * sheet->frame_width;
    const int top = frame / across * sheet->frame_height;
    int x, y, c;
    for (y = 0; y < sheet->frame_height; ++y)
        for (x = 0; x < sheet->frame_width; ++x) {
            const int index = place[y * sheet->frame_width + x];
            const int entry = ((left + x) * 7 + (top + y) * 13) % 251;
            const int colour[3] = {entry % 64, entry / 4 % 64, 63 - entry % 64};
            if (index >= sheet->colors)
                return wrong(sheet, frame, "an index past the palette");
            for (c = 0; c < 3; ++c)
                if (sheet->palette[index * 3 + c] != colour[c]) {
                    printf("%s, frame %d: pixel (%d, %d) is not the sheet's (%d, %d)\n", sheet->name,
                           frame, x, y, left + x, top + y);
                    return 1;
                }
        }
    return 0;
}

static int check_sheet(const struct sheet *sheet)
{
    int frame;
    if (sheet->macro_width != sheet->frame_width || sheet->macro_height != sheet->frame_height ||
        sheet->macro_frames != sheet->frames ||
        sheet->pictures_size != (size_t)sheet->frames * sizeof(struct pixhdr_picture))
        return wrong(sheet, -1, "the macros or the pictures are not the frames'");
#if !defined(PIXHDR_DOS)
    if (sheet->pixels_size !=
        (size_t)sheet->frames * (size_t)sheet->frame_height * (size_t)sheet->frame_width)
        return wrong(sheet, -1, "<name>_PICDATA does not hold the frames alone");
#endif
    for (frame = 0; frame < sheet->frames; ++frame) {
        const struct pixhdr_picture *picture = &sheet->pictures[frame];
        const unsigned char *place = (const unsigned char *)picture->pixel_place;
        if (picture->width != sheet->frame_width || picture->height != sheet->frame_height ||
            picture->colors != sheet->colors || picture->palette != sheet->palette)
            return wrong(sheet, frame, "its picture's size, colours or palette");
        if (check_place(sheet, frame, place) || check_pixels(sheet, frame, place))
            return 1;
    }
    return 0;
}

int main(void)
{
    int failed = 0;
    size_t i;
    for (i = 0; i < sizeof sheets / sizeof sheets[0]; ++i)
        failed += check_sheet(&sheets[i]);
    /* The member of the palette group is drawn on the group's palette. */
    if (member_picture[0].palette != sprites_PALDATA || MEMBER_COLORS != SPRITES_COLORS) {
        printf("member: its palette is not the group's\n");
        ++failed;
    }
    if (failed != 0) {
        printf("%d sheets wrong\n", failed);
        return 1;
    }
    printf("every frame as cut from its sheet\n");
    return 0;
}
