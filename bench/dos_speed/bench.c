/* The kit's drawing on DOS, case after case in one program, each between two lines written
   to standard output ("<case>" before it, "<case> <repeats> <milliseconds>" after), so that
   a CPU emulator can count the instructions between the lines and DOSBox's run gives the
   time. BENCH.EXE runs each case once; BENCH.EXE T repeats each and times it with
   vga_milliseconds, and gives the longest of a run of frames as "<case>_longest 1
   <milliseconds>". The yardstick is a rep movsd of a full-screen picture's 64,000 bytes
   into display memory, the copy that vga_draw and vga_present should come close to.
   Built for Linux from the same source (`bench T`, in a window), it runs the same cases
   but the yardstick, at the pace of the Linux kit's 70 Hz retrace. */
#include <pixhdr/vga.h>

#include "art.h"
#include "background.h"
#include "flat.h"
#include "packed_art.h"
#include "packed_flat.h"
#include "packed_photo.h"
#include "ring.h"
#include "report.h"

#define SPRITES 30
#define FEW_SPRITES 10
#define TEXT "SCORE 0012345   LIVES 3"

#if defined(PIXHDR_DOS)
/* The command line's first byte, from the PSP that DOS gives with INT 21h AH=62h. */
static int timed(int argc, char **argv)
{
    unsigned short psp;
    unsigned char length, first;
    (void)argc;
    (void)argv;
    __asm__ volatile("int $0x21" : "=b"(psp) : "a"(0x6200) : "cc");
    __asm__ volatile("pushw %%es\n\t"
                     "movw %w2, %%es\n\t"
                     "movb %%es:0x80, %0\n\t"
                     "movb %%es:0x82, %1\n\t"
                     "popw %%es"
                     : "=q"(length), "=q"(first) : "r"(psp));
    return length >= 2 && (first == 'T' || first == 't');
}

/* The background's 64,000 pixels (outside the data segment, at their place from CS:0, the
   kit's layout) into display memory by the yardstick's rep movsd. */
static void rep_movsd_background(void)
{
    uint32_t place = (uint32_t)(uintptr_t)background_picture.pixel_place;
    unsigned short segment;
    __asm__("movw %%cs, %0" : "=r"(segment));
    rep_movsd((unsigned short)(segment + (place >> 4)), place & 15);
}
#else
static int timed(int argc, char **argv)
{
    return argc >= 2 && (argv[1][0] == 'T' || argv[1][0] == 't');
}
#endif

static int sprite_x[SPRITES], sprite_y[SPRITES];

/* The frame's sprites, `shift` pixels on. */
static void sprites_at(int sprites, int shift)
{
    int i;
    for (i = 0; i < sprites; ++i)
        vga_draw_keyed(&ring_picture, (sprite_x[i] + shift) % (VGA_WIDTH - RING_WIDTH), sprite_y[i], 0);
}

/* A game's frame: the background, `sprites` keyed sprites, a line of text, shown. */
static void frame(int sprites, int shift)
{
    vga_draw_part(&background_picture, 0, 0, VGA_WIDTH, VGA_HEIGHT, 0, 0);
    sprites_at(sprites, shift);
    vga_draw_text(4, 4, 15, TEXT);
    vga_present();
}

/* The longest of `n` frames of `sprites` sprites, in milliseconds from one vga_present's
   end to the next's: a frame that misses a retrace waits for the next. */
static uint32_t longest_frame(int sprites, uint32_t n)
{
    uint32_t i, last, now, longest = 0;
    frame(sprites, 0);
    last = vga_milliseconds();
    for (i = 1; i <= n; ++i) {
        frame(sprites, (int)i);
        now = vga_milliseconds();
        if (now - last > longest)
            longest = now - last;
        last = now;
    }
    return longest;
}

int main(int argc, char **argv)
{
    const int t = timed(argc, argv);
    uint32_t i, n, start;
    /* The ring keyed a pixel at a time, as a picture without runs is. */
    struct pixhdr_picture ring_without_runs = ring_picture;
    ring_without_runs.runs = 0;
    vga_open();
    vga_set_palette(0, BACKGROUND_COLORS, background_PALDATA);
    for (i = 0; i < SPRITES; ++i) {
        sprite_x[i] = (int)(i * 37 % 280);
        sprite_y[i] = (int)(i * 53 % 160) + 8;
    }

/* Untimed, a case reads no time and ends with an empty line: what it costs around its body
   is then the same for every case, "nothing"'s, whatever its name and the time's digits. */
#define CASE(name, repeats, body)                                  \
    do {                                                           \
        n = t ? (repeats) : 1;                                     \
        write_out(name "\r\n");                                    \
        start = t ? vga_milliseconds() : 0;                        \
        for (i = 0; i < n; ++i) {                                  \
            body;                                                  \
        }                                                          \
        if (t)                                                     \
            report(name, n, vga_milliseconds() - start);           \
        else                                                       \
            write_out("\r\n");                                     \
    } while (0)

    vga_milliseconds(); /* the timer taken over before the first case, not inside it */
    CASE("nothing", 1, (void)0); /* what a case costs around its body: the lines, the time */
#if defined(PIXHDR_DOS)
    CASE("rep_movsd_64000", 200, rep_movsd_background());
#endif
    CASE("draw_full_screen", 200, vga_draw(&background_picture, 0, 0));
    vga_double_buffer(1);
    /* A full frame: every pixel changed since the last present (the script takes off the
       draw, timed next). */
    CASE("draw_and_present_full_frame", 140, (vga_draw(&background_picture, 0, 0), vga_present()));
    CASE("draw_full_screen_to_frame", 200, vga_draw(&background_picture, 0, 0));
    CASE("draw_sprite", 4000, vga_draw(&ring_picture, (int)(i % 280), 80));
    CASE("draw_keyed_sprite", 4000, vga_draw_keyed(&ring_picture, (int)(i % 280), 80, 0));
    CASE("draw_keyed_sprite_cut", 4000, vga_draw_keyed(&ring_picture, -5, 80, 0));
    CASE("draw_keyed_sprite_by_pixel", 4000, vga_draw_keyed(&ring_without_runs, (int)(i % 280), 80, 0));
    CASE("draw_part_full_screen", 200, vga_draw_part(&background_picture, 0, 0, VGA_WIDTH, VGA_HEIGHT, 0, 0));
    CASE("draw_30_sprites", 140, sprites_at(SPRITES, (int)i));
    CASE("draw_text_line", 1000, vga_draw_text(4, 4, 15, TEXT));
    CASE("frame_30_sprites", 140, frame(SPRITES, (int)i));
    CASE("frame_10_sprites", 140, frame(FEW_SPRITES, (int)i));
    if (t)
        report("frame_10_sprites_longest", 1, longest_frame(FEW_SPRITES, 140));
    vga_double_buffer(0);
    /* Packed full screens, unpacked straight into display memory, beside the same unpacked. */
    CASE("draw_full_screen_pixel_art", 200, vga_draw(&art_picture, 0, 0));
    CASE("draw_packed_full_screen_pixel_art", 100, vga_draw(&packed_art_picture, 0, 0));
    CASE("draw_full_screen_flat_art", 200, vga_draw(&flat_picture, 0, 0));
    CASE("draw_packed_full_screen_flat_art", 100, vga_draw(&packed_flat_picture, 0, 0));
    CASE("draw_packed_full_screen_photo", 100, vga_draw(&packed_photo_picture, 0, 0));
    vga_close();
    return 0;
}
