/* A game's screens over <pixhdr/vga.h>, the way a DOS game shows them: the six full-screen
   pictures, each in its own palette, then the sprite over a cleared screen at three places,
   clipped at the edges, its index 0 left out, then parts of pictures, opaque and keyed, cut
   at the screen's edges and their own. A key goes on to the next screen. The tests
   (tests/CMakeLists.txt, dos_kit.game_*) expect exactly these screens. */
#include <pixhdr/vga.h>

#include "screen1.h"
#include "screen2.h"
#include "screen3.h"
#include "screen4.h"
#include "screen5.h"
#include "screen6.h"
#include "sprite.h"

#define BACKGROUND 2 /* an index of the sprite's palette */

static const struct pixhdr_picture *const screens[] = {
    &screen1_picture, &screen2_picture, &screen3_picture,
    &screen4_picture, &screen5_picture, &screen6_picture,
};

/* Any key; an extended key (an arrow) comes as 0 and its scan code. */
static void wait_for_key(void)
{
    while (!vga_key_waiting()) {
    }
    if (vga_read_key() == 0)
        vga_read_key();
}

int main(void)
{
    unsigned long start;
    unsigned i;

    vga_open();
    /* The timer runs: one tick passes, retrace by retrace. */
    start = vga_ticks();
    while (vga_ticks() == start)
        vga_wait_retrace();

    for (i = 0; i < sizeof screens / sizeof screens[0]; ++i) {
        vga_wait_retrace();
        vga_set_palette(0, screens[i]->colors, screens[i]->palette);
        vga_draw(screens[i], 0, 0);
        wait_for_key();
    }

    vga_wait_retrace();
    vga_set_palette(0, SPRITE_COLORS, sprite_PALDATA);
    vga_clear(BACKGROUND);
    vga_draw_keyed(&sprite_picture, -3, -2, 0);
    vga_draw_keyed(&sprite_picture, 150, 90, 0);
    vga_draw_keyed(&sprite_picture, VGA_WIDTH - 10, VGA_HEIGHT - 10, 0);
    wait_for_key();

    /* Opaque and keyed, cut at the screen's edges and at the picture's, and parts of them. */
    vga_wait_retrace();
    vga_clear(BACKGROUND);
    vga_draw(&sprite_picture, -5, 40);
    vga_draw(&sprite_picture, VGA_WIDTH - 10, 60);
    vga_draw_part(&sprite_picture, 4, 2, 10, 9, 100, 100);
    vga_draw_part(&screen1_picture, 300, 190, 40, 30, 0, 0);
    vga_draw_part(&screen1_picture, -6, 150, 50, 20, 250, 185);
    vga_draw_part_keyed(&sprite_picture, 6, 3, 30, 30, 200, -4, 0);
    wait_for_key();

    vga_close();
    return 0;
}
