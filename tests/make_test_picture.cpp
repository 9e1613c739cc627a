// Writes an HSI Raw test picture whose every pixel tells where it came from:
//   make_test_picture <width> <height> <colours> <output.raw>
// Pixel (x, y) holds (x * 7 + y * 13) % 256, palette entry i holds 8-bit values that
// scale to (i % 64, (i / 4) % 64, 63 - i % 64): the first 256 entries are 256 different
// DAC colours, so a palette loaded from the wrong place shows.
#include "picture_fixture.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: make_test_picture <width> <height> <colours> <output.raw>\n", stderr);
        return 1;
    }
    fixture::Picture picture;
    picture.width = std::atoi(argv[1]);
    picture.height = std::atoi(argv[2]);
    const int colours = std::atoi(argv[3]);
    for (int i = 0; i < colours; ++i)
        for (const int six_bit : {i % 64, i / 4 % 64, 63 - i % 64})
            picture.palette.push_back(static_cast<std::uint8_t>(six_bit << 2));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) % 256));

    fixture::write_file(argv[4], fixture::raw_file(picture));
    return 0;
}
