/* Held keys on DOS, and each way a program of the kit ends with the keyboard taken over.
   The key pressed first says which: A, released again, closes the screen and returns from
   main; B returns from main with the screen still open (status 2); Ctrl+C is DOS's break,
   which ends a program that never asked vga_quit_requested. Before that, the grey Up arrow
   must be seen held and then released, while the time in milliseconds goes on. */
#include <pixhdr/vga.h>

/* The time since vga_open never steps back. */
static uint32_t last;
static int time_goes_on(void)
{
    uint32_t now = vga_milliseconds();
    int on = now >= last;
    last = now;
    return on;
}

int main(void)
{
    vga_open();
    if (!time_goes_on())
        return 5;
    /* The grey Up arrow (E0h 48h), sent after a fake shift (E0h 2Ah), is Up; the shift is
       no key. */
    while (!vga_key_down(VGA_KEY_UP))
        vga_key_waiting();
    if (vga_key_down(VGA_KEY_LSHIFT))
        return 4;
    while (vga_key_down(VGA_KEY_UP)) {
        if (!time_goes_on())
            return 5;
        vga_key_waiting();
    }
    for (;;) {
        if (vga_key_down(VGA_KEY_A)) {
            while (vga_key_down(VGA_KEY_A))
                vga_key_waiting();
            vga_close();
            return 0;
        }
        if (vga_key_down(VGA_KEY_B))
            return 2;
        vga_key_waiting(); /* DOS looks for Ctrl+C here */
    }
}
