/* The off-screen frame on DOS: a screen drawn before it, then three frames drawn into it
   and each shown by vga_present, then a key. The test (dos_frame_cpu_test.py) sees display
   memory written only during the retrace once the frame is on, and the last frame shown. */
#include <pixhdr/vga.h>

int main(void)
{
    int i;
    vga_open();
    vga_fill(0, 0, VGA_WIDTH, VGA_HEIGHT, 4); /* display memory: the frame starts as its copy */
    vga_double_buffer(1);
    for (i = 0; i < 3; ++i) {
        vga_fill(0, 100, VGA_WIDTH, 100, 1);
        vga_fill(10 + i, 120, 100, 50, 7);
        vga_pixel(VGA_WIDTH - 1, VGA_HEIGHT - 1, 9);
        vga_draw_text(4, 4, 15, "SCORE 120");
        vga_present();
    }
    while (!vga_key_waiting()) {
    }
    vga_read_key();
    vga_close();
    return 0;
}
