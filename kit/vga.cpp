// The kit's C API over the PC services: the same on every platform. Clipping is decided here
// once; the platform only copies runs of pixels that lie on the screen.
//
// Kept free of the C++ standard library: the DOS build has none.
#include "pc_services.h"

#include <pixhdr/vga.h>

namespace {

// The part of a picture's extent [position, position + length) that lies in [0, screen):
// the picture's first pixel on it, and how many.
struct Span {
    int first;
    int length;
};

Span on_screen(int position, int length, int screen)
{
    const int first = position < 0 ? -position : 0;
    const int end = position + length > screen ? screen - position : length;
    return {first, end > first ? end - first : 0};
}

void draw(const pixhdr_picture* picture, int x, int y, int key)  // NOLINT(bugprone-easily-swappable-parameters): the C API's order
{
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0)
        return;
    const Span columns = on_screen(x, picture->width, vga_hardware::screen_width);
    const Span rows = on_screen(y, picture->height, vga_hardware::screen_height);
    if (columns.length == 0)
        return;
    for (int r = rows.first; r < rows.first + rows.length; ++r) {
        const auto from = static_cast<uint32_t>(r) * static_cast<uint32_t>(picture->width) +
                          static_cast<uint32_t>(columns.first);
        const auto to = static_cast<uint16_t>((y + r) * vga_hardware::screen_width + x + columns.first);
        pc::draw_pixels(picture->pixel_place, from, to, static_cast<uint16_t>(columns.length), key);
    }
}

}  // namespace

extern "C" {

void vga_open(void)
{
    pc::set_video_mode(vga_hardware::mode_320x200x256);  // INT 10h AH=00h AL=13h
}

void vga_close(void)
{
    pc::set_video_mode(vga_hardware::mode_80x25_text);  // INT 10h AH=00h AL=03h
}

void vga_set_palette(int first, int count, const unsigned char* dac)
{
    if (dac == nullptr || first < 0 || first >= vga_hardware::dac_registers || count <= 0)
        return;
    if (count > vga_hardware::dac_registers - first)
        count = vga_hardware::dac_registers - first;
    pc::load_dac_block(static_cast<uint16_t>(first), static_cast<uint16_t>(count), dac);  // INT 10h AX=1012h
}

void vga_draw(const pixhdr_picture* picture, int x, int y)
{
    draw(picture, x, y, -1);
}

void vga_draw_keyed(const pixhdr_picture* picture, int x, int y, int key)
{
    draw(picture, x, y, key & 0xFF);
}

void vga_clear(int index)
{
    pc::fill_display(static_cast<uint8_t>(index));
}

void vga_wait_retrace(void)
{
    pc::wait_retrace();
}

int vga_key_waiting(void)
{
    return pc::key_waiting() ? 1 : 0;  // INT 21h AH=0Bh
}

int vga_read_key(void)
{
    return pc::read_key();  // INT 21h AH=07h
}

unsigned long vga_ticks(void)
{
    return pc::timer_ticks();
}

}  // extern "C"
