/* The level and the palette group, checked from C: level.png is 6 x 5 pixels, pixel (x, y)
   of colour (x * 2 + y) % 4 of red, green, white, grey (with level_changed.png in its
   place, blue for red); hero.png (stripes) shares the group's palette. */
#include "level.h"
#include "sprites.h"

#include <stdio.h>

int check_level(int changed)
{
    static const unsigned char colours[2][4][3] = {
        {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}, {128, 128, 128}},
        {{0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {128, 128, 128}},
    };
    int wrong = 0;
    int x, y, c;
    if (LEVEL_WIDTH != 6 || LEVEL_HEIGHT != 5 || LEVEL_COLORS != SPRITES_COLORS || SPRITES_COLORS > 16) {
        printf("level: %d x %d with %d colours, the group %d\n", LEVEL_WIDTH, LEVEL_HEIGHT, LEVEL_COLORS,
               SPRITES_COLORS);
        return 1;
    }
    for (y = 0; y < LEVEL_HEIGHT; ++y)
        for (x = 0; x < LEVEL_WIDTH; ++x) {
            const unsigned char index = level_PICDATA[y][x];
            for (c = 0; c < 3; ++c)
                if (index >= SPRITES_COLORS ||
                    sprites_PALDATA[index * 3 + c] != colours[changed][(x * 2 + y) % 4][c] >> 2)
                    ++wrong;
        }
    for (c = 0; c < SPRITES_COLORS * 3; ++c)
        if (level_PALDATA[c] != sprites_PALDATA[c])
            ++wrong;
    if (wrong != 0)
        printf("level: %d values differ\n", wrong);
    return wrong != 0;
}
