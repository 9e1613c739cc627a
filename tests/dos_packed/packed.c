/* A DOS program of 24 full-screen pictures and a sprite, every one stored packed
   (pixhdr_add_picture's PACK): each screen drawn whole in its own palette (unpacked straight
   into display memory), then screens drawn clipped at the top, at an x offset and in part,
   and the sprite keyed, clipped at the edges and in part (through the work area). A key goes on to the next
   screen. The test (tests/CMakeLists.txt, dos_kit.packed_*) expects exactly these screens. */
#include <pixhdr/vga.h>

#include "screen1.h"
#include "screen2.h"
#include "screen3.h"
#include "screen4.h"
#include "screen5.h"
#include "screen6.h"
#include "screen7.h"
#include "screen8.h"
#include "screen9.h"
#include "screen10.h"
#include "screen11.h"
#include "screen12.h"
#include "screen13.h"
#include "screen14.h"
#include "screen15.h"
#include "screen16.h"
#include "screen17.h"
#include "screen18.h"
#include "screen19.h"
#include "screen20.h"
#include "screen21.h"
#include "screen22.h"
#include "screen23.h"
#include "screen24.h"
#include "sprite.h"

static const struct pixhdr_picture *const screens[] = {
    &screen1_picture,
    &screen2_picture,
    &screen3_picture,
    &screen4_picture,
    &screen5_picture,
    &screen6_picture,
    &screen7_picture,
    &screen8_picture,
    &screen9_picture,
    &screen10_picture,
    &screen11_picture,
    &screen12_picture,
    &screen13_picture,
    &screen14_picture,
    &screen15_picture,
    &screen16_picture,
    &screen17_picture,
    &screen18_picture,
    &screen19_picture,
    &screen20_picture,
    &screen21_picture,
    &screen22_picture,
    &screen23_picture,
    &screen24_picture,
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
    unsigned i;

    vga_open();
    for (i = 0; i < sizeof screens / sizeof screens[0]; ++i) {
        vga_wait_retrace();
        vga_set_palette(0, screens[i]->colors, screens[i]->palette);
        vga_draw(screens[i], 0, 0);
        wait_for_key();
    }

    vga_set_palette(0, SCREEN2_COLORS, screen2_PALDATA);
    vga_clear(0);
    vga_draw(&screen2_picture, 7, -120);
    vga_draw(&screen3_picture, -5, 100);
    vga_draw_part(&screen4_picture, 100, 50, 120, 80, 190, 10);
    vga_draw_part(&screen4_picture, 0, 150, 320, 50, 0, 150);
    wait_for_key();

    vga_set_palette(0, SPRITE_COLORS, sprite_PALDATA);
    vga_clear(2);
    vga_draw_keyed(&sprite_picture, -3, -2, 0);
    vga_draw_keyed(&sprite_picture, 150, 90, 0);
    vga_draw_keyed(&sprite_picture, VGA_WIDTH - 10, VGA_HEIGHT - 10, 0);
    vga_draw_part_keyed(&sprite_picture, 4, 2, 12, 10, 40, 150, 0);
    wait_for_key();

    vga_close();
    return 0;
}
