/* pixhdr/vga.h: pictures on the VGA's 320 x 200 256-colour screen, from a C or C++
   program built for DOS, or for Linux, where it runs over an emulated PC shown in a window
   (or in the terminal where there is no display) with the same screen, keys and colours.

   A program opens the screen once, loads palettes and draws pictures, reads keys, and
   closes the screen before it ends:

       vga_open();
       vga_set_palette(0, TITLE_COLORS, title_PALDATA);
       vga_draw(&title_picture, 0, 0);
       if (vga_read_key() == 0)
           vga_read_key();
       vga_close();

   (an extended key, an arrow or F1, is two bytes: a wait for any key reads both).

   Coordinates are screen pixels, x from 0 (left) to 319, y from 0 (top) to 199. A picture
   may lie partly or wholly off the screen on any side: what falls outside is not drawn.
   Colours are DAC register indices, 0 to 255; the DAC's values are 6 bits (0 to 63).
   Nothing is allocated; there is no state to set up beyond vga_open and vga_close. */
#ifndef PIXHDR_VGA_H
#define PIXHDR_VGA_H

#include <pixhdr/picture.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VGA_WIDTH 320
#define VGA_HEIGHT 200

/* Mode 13h (320 x 200, 256 colours), the screen cleared to index 0, the BIOS's default
   palette in the DAC. */
void vga_open(void);

/* Text mode 03h (80 x 25, colour), the screen cleared. */
void vga_close(void);

/* `count` red, green, blue triples of 6-bit values from `dac` into the DAC registers from
   `first` on; registers past 255 are left out. */
void vga_set_palette(int first, int count, const unsigned char *dac);

/* The whole picture with its top-left pixel at (x, y), clipped to the screen. */
void vga_draw(const struct pixhdr_picture *picture, int x, int y);

/* The same, but the picture's pixels of index `key` are not drawn: what is behind them
   stays (sprites; pixraw --transparent gives see-through pixels index 0). */
void vga_draw_keyed(const struct pixhdr_picture *picture, int x, int y, int key);

/* Every pixel of the screen to `index`. */
void vga_clear(int index);

/* Waits for the start of the next vertical retrace (port 3DAh, 70 a second in mode 13h):
   the moment to change the palette or the screen without tearing. */
void vga_wait_retrace(void);

/* Non-zero while a key is waiting to be read. */
int vga_key_waiting(void);

/* The next key's byte, as the DOS console gives it (waits for one): an extended key (an
   arrow, F1) gives 0, then its scan code on the next call. */
int vga_read_key(void);

/* The BIOS timer: ticks since midnight, 18.2 a second. */
unsigned long vga_ticks(void);

#ifdef __cplusplus
}
#endif

#endif
