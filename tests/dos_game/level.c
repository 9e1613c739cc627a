/* Pictures larger than one segment, drawn in part: a level of 1280 x 200 pixels (256,000
   bytes) seen through a window at its first camera position, at one where a row crosses
   the level's first 64 KiB, and at its last; then parts clipped at the level's end and the
   screen's edges, one keyed; then the last frame of a sheet of three full screens (192,000
   bytes). A key goes on to the next screen. The tests (tests/CMakeLists.txt,
   dos_kit.large_pictures_*) expect exactly these screens. */
#include <pixhdr/vga.h>

#include "level.h"
#include "scenes.h"

static void wait_for_key(void)
{
    while (!vga_key_waiting()) {
    }
    if (vga_read_key() == 0)
        vga_read_key();
}

int main(void)
{
    /* Row 51 of the level starts at byte 65,280: from camera 100 on, its part crosses the
       first 64 KiB. */
    static const int cameras[] = {0, 100, LEVEL_WIDTH - VGA_WIDTH};
    unsigned i;

    vga_open();
    vga_set_palette(0, LEVEL_COLORS, level_PALDATA);
    for (i = 0; i < sizeof cameras / sizeof cameras[0]; ++i) {
        vga_draw_part(&level_picture, cameras[i], 0, VGA_WIDTH, VGA_HEIGHT, 0, 0);
        wait_for_key();
    }

    vga_clear(3);
    vga_draw_part(&level_picture, LEVEL_WIDTH - 50, LEVEL_HEIGHT - 40, 100, 100, 250, 170);
    vga_draw_part_keyed(&level_picture, 200, 40, 320, 120, -20, 60, 5);
    wait_for_key();

    vga_set_palette(0, SCENES_COLORS, scenes_PALDATA);
    vga_draw(&scenes_picture[SCENES_FRAMES - 1], 0, 0);
    wait_for_key();

    vga_close();
    return 0;
}
