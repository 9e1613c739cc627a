/* The level of level.c scrolled through every camera position, each a screen of its own
   ended by a key: at each, the three rows around each 64 KiB boundary of its pixels (rows
   51, 102 and 153 start 256, 512 and 768 bytes before one), drawn at x = 0 and, clipped at the
   right edge, at x = 1 and 3. Every camera position starts a row's part at each byte of a
   paragraph, and from 0 to 512 the part of a row crosses a boundary. The test
   (tests/CMakeLists.txt, dos_kit.level_scrolled_*) expects exactly these screens. */
#include <pixhdr/vga.h>

#include "level.h"

int main(void)
{
    int camera;
    vga_open();
    vga_set_palette(0, LEVEL_COLORS, level_PALDATA);
    for (camera = 0; camera <= LEVEL_WIDTH - VGA_WIDTH; ++camera) {
        vga_draw_part(&level_picture, camera, 50, VGA_WIDTH, 3, 0, 0);
        vga_draw_part(&level_picture, camera, 101, VGA_WIDTH, 3, 1, 10);
        vga_draw_part(&level_picture, camera, 152, VGA_WIDTH, 3, 3, 20);
        while (!vga_key_waiting()) {
        }
        if (vga_read_key() == 0)
            vga_read_key();
    }
    vga_close();
    return 0;
}
