/* A game that moves: the program to read after examples/game, when you write one of your own.

   A star flies over a landscape that scrolls as it goes: the arrow keys move it while they
   are held, two at once diagonally; it spins all the while. A bar at the top shows the
   score, how far the landscape has scrolled, and where the star is. Esc ends the game, and
   so does closing the window (or Ctrl+C; Ctrl+Break on DOS).

   Each frame is drawn off the screen and shown whole at the vertical retrace (vga_present),
   70 times a second on a VGA and in the Linux window alike, so nothing flickers and the
   game runs at the same pace everywhere: it moves the star a step a frame.

   The same source builds for Linux and for DOS, as MOVING.EXE (README.md beside it). A DOS
   program of the kit is freestanding C: no printf, no files, no malloc. */
#include <pixhdr/vga.h>

/* Written by the build (CMakeLists.txt): hero_picture[HERO_FRAMES], each frame HERO_WIDTH
   x HERO_HEIGHT; level_picture, LEVEL_WIDTH x LEVEL_HEIGHT; and the palette they share,
   world_PALDATA (world.h, which both include), WORLD_COLORS registers of it. */
#include "hero.h"
#include "level.h"

/* The world the star flies across: the level drawn again and again, side by side. */
#define WORLD_WIDTH (8 * LEVEL_WIDTH)

#define STEP 2          /* pixels the star moves a frame while an arrow is held */
#define SPIN_MS 100     /* how long each frame of the star's spin is shown */
#define SEE_THROUGH 0   /* TRANSPARENT gives the star's see-through pixels index 0 */

/* The bar at the top, in the two DAC registers that the pictures leave free (COLORS 254):
   the bar dark blue, its text white. The star stays below it. */
#define BAR_HEIGHT 12
#define BAR_COLOR 254
#define TEXT_COLOR 255
#define TEXT_X 4
#define TEXT_Y 2
static const unsigned char bar_palette[] = {0, 0, 20, 63, 63, 63};

/* `value` (0 or more) as `digits` decimal digits, leading zeros and all, written at `text`:
   with no printf, a game writes its own numbers. */
static void put_number(char *text, int value, int digits)
{
    while (digits-- > 0) {
        text[digits] = (char)('0' + value % 10);
        value /= 10;
    }
}

static int clamp(int value, int lowest, int highest)
{
    return value < lowest ? lowest : value > highest ? highest : value;
}

int main(void)
{
    /* Where the star is in the world (its top-left pixel), and the world's column at the
       screen's left edge: the camera. The star starts in the middle of the screen. */
    int x = (VGA_WIDTH - HERO_WIDTH) / 2, y = (VGA_HEIGHT - HERO_HEIGHT) / 2;
    int camera = 0, score = 0, left;
    /* The bar's text; put_number fills in the numbers. Where the star is, shown beside the
       score, helps while you write a game (and the tests read it back). */
    char bar[] = "SCORE 00000  X 00000 Y 000";

    vga_open();
    vga_double_buffer(1);                        /* draws go to an off-screen frame */
    vga_set_palette(0, WORLD_COLORS, world_PALDATA);
    vga_set_palette(BAR_COLOR, 2, bar_palette);

    while (!vga_quit_requested() && !vga_key_down(VGA_KEY_ESC)) {
        /* Move: each arrow held moves the star a step, any two at once. It stays in the
           world and below the bar. */
        if (vga_key_down(VGA_KEY_LEFT))
            x -= STEP;
        if (vga_key_down(VGA_KEY_RIGHT))
            x += STEP;
        if (vga_key_down(VGA_KEY_UP))
            y -= STEP;
        if (vga_key_down(VGA_KEY_DOWN))
            y += STEP;
        x = clamp(x, 0, WORLD_WIDTH - HERO_WIDTH);
        y = clamp(y, BAR_HEIGHT, VGA_HEIGHT - HERO_HEIGHT);

        /* The camera keeps the star in the middle of the screen, but shows nothing past the
           world's ends: at the start the star flies left and the landscape stays. The score
           is the furthest the camera has come. */
        camera = clamp(x - (VGA_WIDTH - HERO_WIDTH) / 2, 0, WORLD_WIDTH - VGA_WIDTH);
        if (camera > score)
            score = camera;

        /* The frame, back to front. The screen shows the level from its column `left` on,
           and where the level ends, the level again from its column 0: two parts, the
           kit leaving out what lies past the picture's edge or the screen's. */
        left = camera % LEVEL_WIDTH;
        vga_draw_part(&level_picture, left, 0, VGA_WIDTH, VGA_HEIGHT, 0, 0);
        vga_draw_part(&level_picture, 0, 0, VGA_WIDTH, VGA_HEIGHT, LEVEL_WIDTH - left, 0);
        /* The star on the screen, in the frame of its spin that the time gives. */
        vga_draw_keyed(&hero_picture[vga_milliseconds() / SPIN_MS % HERO_FRAMES], x - camera, y, SEE_THROUGH);
        vga_fill(0, 0, VGA_WIDTH, BAR_HEIGHT, BAR_COLOR);
        put_number(bar + 6, score, 5);
        put_number(bar + 15, x, 5);
        put_number(bar + 23, y, 3);
        vga_draw_text(TEXT_X, TEXT_Y, TEXT_COLOR, bar);

        vga_present();                           /* waits for the retrace, shows the frame */
    }
    vga_close();                                 /* text mode again; the keyboard given back */
    return 0;
}
