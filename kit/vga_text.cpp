// Text in graphics mode: code page 437 in an 8 x 8 font, the same glyphs on every platform
// (font.h). In a file of its own, so that a DOS program takes the font's 2048 bytes of its
// data segment only when it calls vga_draw_text.
//
// Kept free of the C++ standard library: the DOS build has none.
#include "font.h"

#include <pixhdr/vga.h>

extern "C" void vga_draw_text(int x, int y, int index, const char* text)
{
    if (text == nullptr || y <= -font::height || y >= VGA_HEIGHT)
        return;
    for (; *text != '\0' && x < VGA_WIDTH; ++text, x += font::width) {
        if (x <= -font::width)
            continue;
        const unsigned char* glyph = font::glyphs[static_cast<unsigned char>(*text)];
        for (int row = 0; row < font::height; ++row) {
            // Each run of set bits, left (bit 7) to right, as one fill.
            const unsigned bits = glyph[row];
            int column = 0;
            while (column < font::width) {
                if ((bits & (0x80U >> column)) == 0) {
                    ++column;
                    continue;
                }
                const int start = column;
                while (column < font::width && (bits & (0x80U >> column)) != 0)
                    ++column;
                vga_fill(x + start, y + row, column - start, 1, index);
            }
        }
    }
}
