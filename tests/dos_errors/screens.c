/* SCREENS full-screen pictures, each drawn, and with FRAME the off-screen frame turned on:
   the README's figures, eight pictures without the frame and seven with it, at the edge of
   what a program holds. */
#include <pixhdr/vga.h>

#define PICTURE(n)                                                                  \
    PIXHDR_PIXELS const unsigned char pixels##n[200][320] = {{n}};                  \
    static const struct pixhdr_picture picture##n = {320, 200, 2, palette, pixels##n, 0};

static const unsigned char palette[6] = {0, 0, 0, 63, 63, 63};
PICTURE(1) PICTURE(2) PICTURE(3) PICTURE(4) PICTURE(5) PICTURE(6) PICTURE(7)
#if SCREENS > 7
PICTURE(8)
#endif

static const struct pixhdr_picture *const pictures[] = {
    &picture1, &picture2, &picture3, &picture4, &picture5, &picture6, &picture7,
#if SCREENS > 7
    &picture8,
#endif
};

int main(void)
{
    unsigned i;
    vga_open();
#if defined(FRAME)
    vga_double_buffer(1);
#endif
    for (i = 0; i < sizeof pictures / sizeof pictures[0]; ++i) {
        vga_draw(pictures[i], 0, 0);
        vga_present();
    }
    vga_close();
    return 0;
}
