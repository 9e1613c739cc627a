/* A picture of 320 x 205 pixels: 65600 bytes, more than one segment reaches, which a
   program may hold all the same. */
#include <pixhdr/vga.h>

PIXHDR_PIXELS const unsigned char big_PICDATA[205][320] = {{1}};
static const unsigned char big_PALDATA[6] = {0, 0, 0, 63, 63, 63};
static const struct pixhdr_picture big_picture = {320, 205, 2, big_PALDATA, big_PICDATA, 0, 0};

int main(void)
{
    vga_open();
    vga_draw(&big_picture, 0, 0);
    vga_close();
    return 0;
}
