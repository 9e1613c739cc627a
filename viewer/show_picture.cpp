// pixview's display sequence: the picture centred on the 320 x 200 256-colour screen in its
// own palette, until a key is pressed. It is the kit's first user: a program of the kind
// the kit is for.
#include "show_picture.h"

#include <pixhdr/vga.h>

namespace pixview {

namespace {

// Where a picture's first pixel lands on one axis: centred, so that one larger than the
// screen lies off it on both sides and its middle shows.
int centred_position(int picture_length, int screen_length)
{
    const Placement placement = centred(picture_length, screen_length);
    return placement.screen_first - placement.picture_first;
}

}  // namespace

void show(const pixhdr_picture& picture)
{
    const int left = centred_position(picture.width, VGA_WIDTH);
    const int top = centred_position(picture.height, VGA_HEIGHT);
    vga_open();                                              // INT 10h AH=00h AL=13h
    vga_set_palette(0, picture.colors, picture.palette);     // INT 10h AX=1012h BX=0
    vga_draw(&picture, left, top);                           // stores into A000:offset
    while (vga_key_waiting() == 0) {                         // INT 21h AH=0Bh
    }
    vga_read_key();                                          // INT 21h AH=07h
    vga_close();                                             // INT 10h AH=00h AL=03h
}

}  // namespace pixview
