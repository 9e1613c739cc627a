// The kit's 8 x 8 font: a glyph for each of the 256 characters of code page 437, a byte a
// row, top row first, bit 7 the leftmost pixel. The array is written at build time by
// make_font from a console font of Debian's console-setup (font/CMakeLists.txt).
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

namespace font {

constexpr int width = 8;
constexpr int height = 8;

extern const unsigned char glyphs[256][height];

}  // namespace font
