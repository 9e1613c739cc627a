/* The screens of a small game: the first program to read when you write your own.

   Three full-screen pictures, each in its own 256 colours, one after another: any key moves
   on to the next. Then sprites over a tiled background, all in one palette, some across the
   screen's edges and corners. A last key ends the program.

   The same source builds for Linux, where the PC is emulated in a window, and for DOS, as
   GAME.EXE (README.md beside it). A DOS program of the kit is freestanding C: no printf, no
   files, no malloc; only <pixhdr/vga.h> and the pictures' headers, which the build writes
   (CMakeLists.txt). */
#include <pixhdr/vga.h>

/* pixhdr_add_picture(game rose.png NAME rose) writes rose.h: rose_picture, what vga_draw
   draws, and the macros ROSE_WIDTH, ROSE_HEIGHT and ROSE_COLORS. */
#include "logo.h"
#include "plasma.h"
#include "rose.h"

/* The pictures of the palette group "sprites" (pixhdr_add_palette): their colours are the
   group's, sprites_PALDATA in sprites.h, which each of these headers includes. */
#include "ball.h"
#include "star.h"
#include "tile.h"
#include "wizard.h"

/* pixraw's TRANSPARENT gives the see-through pixels of a sprite index 0, and no other pixel
   of the group that index: the sprites are drawn with it as their key. */
#define SEE_THROUGH 0

/* The screens of pictures, in the order they are shown. */
static const struct pixhdr_picture *const pictures[] = {
    &rose_picture, &logo_picture, &plasma_picture,
};

/* Where the sprites go on the last screen, drawn in this order, each over what is already
   there. A sprite may lie partly off the screen: the kit draws only what is on it. Some are
   wholly on the screen; one lies across each edge and each corner; the first ball lies over
   the first star. */
static const struct placed_sprite {
    const struct pixhdr_picture *sprite;
    int x;
    int y;
} sprites[] = {
    {&wizard_picture, 122, 55},   /* wholly on the screen */
    {&star_picture, 40, 70},
    {&ball_picture, 70, 90},      /* over the star */
    {&star_picture, 230, 120},
    {&ball_picture, -20, -20},    /* the top left corner */
    {&star_picture, 136, -23},    /* the top edge */
    {&ball_picture, 300, -15},    /* the top right corner */
    {&star_picture, -24, 100},    /* the left edge */
    {&wizard_picture, 282, 40},   /* the right edge */
    {&star_picture, -20, 180},    /* the bottom left corner */
    {&wizard_picture, 200, 150},  /* the bottom edge */
    {&ball_picture, 296, 176},    /* the bottom right corner */
};

#define COUNT(array) ((int)(sizeof(array) / sizeof((array)[0])))

/* 256 DAC registers of black: the screen shows nothing, whatever display memory holds. */
static const unsigned char black[256 * 3];

/* Waits for one key press. An extended key (an arrow, F1) comes as two bytes, 0 and then
   its scan code: both are read, so that it moves on one screen like any other key. */
static void wait_for_key(void)
{
    if (vga_read_key() == 0)
        vga_read_key();
}

/* Drawing a screen takes longer than a frame: in the old colours the new pixels would show
   half drawn (or the old picture in the new colours). So the screen goes black while it is
   drawn, and the new colours come between two frames, at the retrace: the whole screen
   appears at once. */
static void hide(void)
{
    vga_set_palette(0, 256, black);
}

static void reveal(int colors, const unsigned char *palette)
{
    vga_wait_retrace();
    vga_set_palette(0, colors, palette);
}

/* The tile over the whole screen: the tiles of the bottom row lie partly below it, and are
   cut off there. */
static void draw_background(void)
{
    int x, y;
    for (y = 0; y < VGA_HEIGHT; y += TILE_HEIGHT)
        for (x = 0; x < VGA_WIDTH; x += TILE_WIDTH)
            vga_draw(&tile_picture, x, y);
}

int main(void)
{
    int i;
    vga_open();
    for (i = 0; i < COUNT(pictures); ++i) {
        /* Each picture in its own colours: its struct names its palette. */
        hide();
        vga_draw(pictures[i], 0, 0);
        reveal(pictures[i]->colors, pictures[i]->palette);
        wait_for_key();
    }

    /* The background and the sprites in the group's one palette, the sprites' index 0
       left out, so that the background shows around them. */
    hide();
    draw_background();
    for (i = 0; i < COUNT(sprites); ++i)
        vga_draw_keyed(sprites[i].sprite, sprites[i].x, sprites[i].y, SEE_THROUGH);
    reveal(SPRITES_COLORS, sprites_PALDATA);
    wait_for_key();

    vga_close();
    return 0;
}
