// Writes an HSI Raw test picture whose every pixel tells where it came from:
//   make_test_picture <width> <height> <colours> <output.raw> [<variant>]
// Pixel (x, y) holds (x * 7 + y * 13) % 256, palette entry i holds 8-bit values that
// scale to (i % 64, (i / 4) % 64, 63 - i % 64): the first 256 entries are 256 different
// DAC colours, so a palette loaded from the wrong place shows. A variant from 1 on makes
// pictures of one size that differ: pixel (x, y) holds (x * 7 + y * 13 + variant * 41)
// modulo the colours (256 at most), and entry i the colour of entry i + variant * 29.
#include "picture_fixture.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fputs("usage: make_test_picture <width> <height> <colours> <output.raw> [<variant>]\n", stderr);
        return 1;
    }
    fixture::Picture picture;
    picture.width = std::atoi(argv[1]);
    picture.height = std::atoi(argv[2]);
    const int colours = std::atoi(argv[3]);
    const int variant = argc == 6 ? std::atoi(argv[5]) : 0;
    const int values = variant == 0 || colours > 256 ? 256 : colours;
    for (int entry = 0; entry < colours; ++entry)
        for (const int i = entry + variant * 29; const int six_bit : {i % 64, i / 4 % 64, 63 - i % 64})
            picture.palette.push_back(static_cast<std::uint8_t>(six_bit << 2));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + variant * 41) % values));

    fixture::write_file(argv[4], fixture::raw_file(picture));
    return 0;
}
