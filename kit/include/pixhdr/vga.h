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

   A game builds each frame off the screen and shows it whole at the retrace:

       vga_open();
       vga_double_buffer(1);
       while (!vga_quit_requested() && !vga_key_down(VGA_KEY_ESC)) {
           vga_draw_part(&level_picture, camera, 0, VGA_WIDTH, VGA_HEIGHT, 0, 0);
           vga_draw_keyed(&hero_picture, x, y, 0);
           vga_draw_text(4, 4, 15, "SCORE 120");
           vga_present();
       }
       vga_close();

   Drawing goes into display memory, or, while vga_double_buffer is on, into the off-screen
   frame that vga_present shows. Coordinates are screen pixels, x from 0 (left) to 319, y
   from 0 (top) to 199. Whatever is drawn may lie partly or wholly off the screen on any
   side: what falls outside is not drawn. Colours are DAC register indices, 0 to 255; the
   DAC's values are 6 bits (0 to 63). Nothing is allocated; there is no state to set up
   beyond vga_open and vga_close. */
#ifndef PIXHDR_VGA_H
#define PIXHDR_VGA_H

#include <pixhdr/picture.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VGA_WIDTH 320
#define VGA_HEIGHT 200

/* The keys of vga_key_down: their set-1 scan codes, as the keyboard sends them. */
#define VGA_KEY_ESC 0x01
#define VGA_KEY_1 0x02
#define VGA_KEY_2 0x03
#define VGA_KEY_3 0x04
#define VGA_KEY_4 0x05
#define VGA_KEY_5 0x06
#define VGA_KEY_6 0x07
#define VGA_KEY_7 0x08
#define VGA_KEY_8 0x09
#define VGA_KEY_9 0x0A
#define VGA_KEY_0 0x0B
#define VGA_KEY_BACKSPACE 0x0E
#define VGA_KEY_TAB 0x0F
#define VGA_KEY_Q 0x10
#define VGA_KEY_W 0x11
#define VGA_KEY_E 0x12
#define VGA_KEY_R 0x13
#define VGA_KEY_T 0x14
#define VGA_KEY_Y 0x15
#define VGA_KEY_U 0x16
#define VGA_KEY_I 0x17
#define VGA_KEY_O 0x18
#define VGA_KEY_P 0x19
#define VGA_KEY_ENTER 0x1C
#define VGA_KEY_CTRL 0x1D     /* either Ctrl */
#define VGA_KEY_A 0x1E
#define VGA_KEY_S 0x1F
#define VGA_KEY_D 0x20
#define VGA_KEY_F 0x21
#define VGA_KEY_G 0x22
#define VGA_KEY_H 0x23
#define VGA_KEY_J 0x24
#define VGA_KEY_K 0x25
#define VGA_KEY_L 0x26
#define VGA_KEY_LSHIFT 0x2A
#define VGA_KEY_Z 0x2C
#define VGA_KEY_X 0x2D
#define VGA_KEY_C 0x2E
#define VGA_KEY_V 0x2F
#define VGA_KEY_B 0x30
#define VGA_KEY_N 0x31
#define VGA_KEY_M 0x32
#define VGA_KEY_RSHIFT 0x36
#define VGA_KEY_ALT 0x38      /* either Alt */
#define VGA_KEY_SPACE 0x39
#define VGA_KEY_F1 0x3B
#define VGA_KEY_F2 0x3C
#define VGA_KEY_F3 0x3D
#define VGA_KEY_F4 0x3E
#define VGA_KEY_F5 0x3F
#define VGA_KEY_F6 0x40
#define VGA_KEY_F7 0x41
#define VGA_KEY_F8 0x42
#define VGA_KEY_F9 0x43
#define VGA_KEY_F10 0x44
#define VGA_KEY_UP 0x48       /* the grey arrows and the keypad's are the same keys */
#define VGA_KEY_LEFT 0x4B
#define VGA_KEY_RIGHT 0x4D
#define VGA_KEY_DOWN 0x50

/* Mode 13h (320 x 200, 256 colours), the screen cleared to index 0, the BIOS's default
   palette in the DAC; drawing goes to the screen; vga_milliseconds counts from here. */
void vga_open(void);

/* Text mode 03h (80 x 25, colour), the screen cleared; the off-screen frame is let go and
   whatever the kit took over (the keyboard, the timer, the break) is given back. */
void vga_close(void);

/* On (non-zero): drawing goes into an off-screen 320 x 200 frame, which starts as a copy of
   what the screen shows and is shown by vga_present. Off (0, as after vga_open): drawing
   goes to the screen again, and what the frame held is not shown. */
void vga_double_buffer(int on);

/* Waits for the start of the vertical retrace, then shows the off-screen frame (what
   changed since the last present); without the frame, only waits. */
void vga_present(void);

/* `count` red, green, blue triples of 6-bit values from `dac` into the DAC registers from
   `first` on; registers past 255 are left out. */
void vga_set_palette(int first, int count, const unsigned char *dac);

/* The whole picture with its top-left pixel at (x, y), clipped to the screen. */
void vga_draw(const struct pixhdr_picture *picture, int x, int y);

/* The same, but the picture's pixels of index `key` are not drawn: what is behind them
   stays (sprites; pixraw --transparent gives see-through pixels index 0). */
void vga_draw_keyed(const struct pixhdr_picture *picture, int x, int y, int key);

/* A rectangle of the picture: picture pixel (from_x + i, from_y + j) to screen pixel
   (x + i, y + j) for 0 <= i < width, 0 <= j < height; pixels outside the picture or the
   screen are skipped. A tile of an atlas, the window of a scrolling level. */
void vga_draw_part(const struct pixhdr_picture *picture, int from_x, int from_y, int width, int height, int x,
                   int y);

/* The same, leaving out the picture's pixels of index `key`. */
void vga_draw_part_keyed(const struct pixhdr_picture *picture, int from_x, int from_y, int width, int height,
                         int x, int y, int key);

/* Every pixel of the screen to `index`. */
void vga_clear(int index);

/* The rectangle of `width` x `height` pixels from (x, y) to `index`, clipped. */
void vga_fill(int x, int y, int width, int height, int index);

/* The pixel at (x, y) to `index`; nothing when it is off the screen. */
void vga_pixel(int x, int y, int index);

/* Each byte of `text` as a code page 437 character of an 8 x 8 font, left to right from
   (x, y) (its top-left corner), its strokes in `index` and the rest left as it is. No byte
   is a control: '\n' draws its glyph too. Clipped. */
void vga_draw_text(int x, int y, int index, const char *text);

/* `count` DAC registers from `first` into `dac` as red, green, blue triples of 6-bit
   values, clipped like vga_set_palette (for fades). */
void vga_get_palette(int first, int count, unsigned char *dac);

/* Waits for the start of the next vertical retrace (port 3DAh, 70 a second in mode 13h):
   the moment to change the palette or the screen without tearing. */
void vga_wait_retrace(void);

/* Non-zero while a key is waiting to be read; never waits. */
int vga_key_waiting(void);

/* The next key's byte, as the DOS console gives it (waits for one): an extended key (an
   arrow, F1) gives 0, then its scan code on the next call. */
int vga_read_key(void);

/* The BIOS timer: ticks since midnight, 18.2 a second. */
uint32_t vga_ticks(void);

/* Non-zero while the key of set-1 scan code `scan_code` (VGA_KEY_...) is held down. */
int vga_key_down(int scan_code);

/* Milliseconds since vga_open, at 1 ms or better, never stepping back. */
uint32_t vga_milliseconds(void);

/* Non-zero once the user asked the program to end: the window closed, Ctrl+C or SIGTERM on
   Linux, Ctrl+Break or Ctrl+C on DOS. From the first call on, the program ends by itself;
   until then such a request ends it as a DOS break would. */
int vga_quit_requested(void);

#ifdef __cplusplus
}
#endif

#endif
