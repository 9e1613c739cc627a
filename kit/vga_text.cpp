// Text in graphics mode: code page 437 in an 8 x 8 font, the same glyphs on every platform
// (font.h). In a file of its own, so that a DOS program takes the font's 2048 bytes of its
// data segment only when it calls vga_draw_text.
//
// Kept free of the C++ standard library: the DOS build has none.
#include "font.h"
#include "kit_state.h"
#include "pc_services.h"

#include <pixhdr/vga.h>

extern "C" void vga_draw_text(int x, int y, int index, const char* text)
{
    if (text == nullptr || y <= -font::height || y >= VGA_HEIGHT)
        return;
    // The glyphs' rows that lie on the screen, the same for every glyph of the line.
    const int first_row = y < 0 ? -y : 0;
    const int end_row = y > VGA_HEIGHT - font::height ? VGA_HEIGHT - y : font::height;
    const auto rows = static_cast<uint8_t>(end_row - first_row);
    kit::note_rows(y + first_row, y + end_row);
    for (; *text != '\0' && x < VGA_WIDTH; ++text, x += font::width) {
        if (x <= -font::width)
            continue;
        const int first = x < 0 ? -x : 0;
        const int end = x > VGA_WIDTH - font::width ? VGA_WIDTH - x : font::width;
        const unsigned char* glyph = font::glyphs[static_cast<unsigned char>(*text)];
        pc::draw_bits(kit::surface, static_cast<uint16_t>((y + first_row) * VGA_WIDTH + x + first), glyph + first_row,
                      rows, static_cast<uint8_t>(first), static_cast<uint8_t>(end), static_cast<uint8_t>(index));
    }
}
