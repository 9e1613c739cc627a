// The title (an HSI Raw picture, checked against the file byte for byte) and the hero (on the
// palette group's colours), from C++. Any argument: level.png has been replaced by
// level_changed.png.
#include "hero.h"
#include "sprites.h"
#include "title.h"

#include <pixhdr/vga.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int check_level(int changed);

namespace {

int check_title()
{
    std::ifstream in(TITLE_RAW, std::ios::binary);
    const std::vector<unsigned char> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto word = [&raw](std::size_t at) { return raw[at] << 8 | raw[at + 1]; };
    int wrong = 0;
    if (word(8) != TITLE_WIDTH || word(10) != TITLE_HEIGHT || word(12) != TITLE_COLORS || word(14) != TITLE_HORDPI ||
        word(16) != TITLE_VERDPI || word(18) != TITLE_GAMMA)
        ++wrong;
    static_assert(sizeof title_PALDATA == TITLE_COLORS * 3 && sizeof title_PICDATA == TITLE_WIDTH * TITLE_HEIGHT,
                  "the arrays hold the palette and every pixel");
    for (std::size_t i = 0; i < sizeof title_PALDATA; ++i)
        wrong += title_PALDATA[i] != raw[32 + i] >> 2;
    const std::size_t pixels = 32 + sizeof title_PALDATA;
    for (int y = 0; y < TITLE_HEIGHT; ++y)
        for (int x = 0; x < TITLE_WIDTH; ++x)
            wrong += title_PICDATA[y][x] != raw[pixels + static_cast<std::size_t>(y * TITLE_WIDTH + x)];
    if (wrong != 0)
        std::printf("title: %d values differ\n", wrong);
    return wrong != 0;
}

// stripes: pixel (x, y) of colour (x + y) % 3 of black, yellow, dark blue.
int check_hero()
{
    const unsigned char colours[3][3] = {{0, 0, 0}, {63, 63, 0}, {0, 0, 42}};
    int wrong = HERO_WIDTH != 8 || HERO_HEIGHT != 4 || HERO_COLORS != SPRITES_COLORS;
    for (int y = 0; y < HERO_HEIGHT; ++y)
        for (int x = 0; x < HERO_WIDTH; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += sprites_PALDATA[hero_PICDATA[y][x] * 3 + c] != colours[(x + y) % 3][c];
    if (wrong != 0)
        std::printf("hero: %d values differ\n", wrong);
    return wrong != 0;
}

// What the kit draws: each picture's struct names its size, colours, palette and pixels; the
// pictures of a group share the group's one palette.
int check_pictures()
{
    int wrong = title_picture.width != TITLE_WIDTH || title_picture.height != TITLE_HEIGHT ||
                title_picture.colors != TITLE_COLORS || title_picture.palette != title_PALDATA ||
                title_picture.pixel_place != &title_PICDATA[0][0];
    wrong += hero_picture.palette != sprites_PALDATA || hero_picture.colors != SPRITES_COLORS;
    wrong += &hero_PALDATA[0] != &sprites_PALDATA[0];
    // The kit links: its functions are there to be called (volatile: kept by the compiler).
    void (*volatile draw)(const pixhdr_picture*, int, int) = vga_draw;
    wrong += draw == nullptr;
    if (wrong != 0)
        std::printf("the pictures' structs: %d fields differ\n", wrong);
    return wrong != 0;
}

}  // namespace

int main(int argc, char**)
{
    const int failed = check_title() + check_hero() + check_level(argc > 1 ? 1 : 0) + check_pictures();
    std::printf(failed == 0 ? "all pictures as drawn\n" : "%d pictures wrong\n", failed);
    return failed == 0 ? 0 : 1;
}
