// stripes.png: 8 x 4, indexed, three colours, pixel (x, y) = (x + y) % 3, 96 dpi.
#include "stripes.h"

#include <cstdio>

static_assert(PICDATA_WIDTH == 8 && PICDATA_HEIGHT == 4 && PICDATA_COLORS == 3);
static_assert(PICDATA_HORDPI == 96 && PICDATA_VERDPI == 96 && PICDATA_GAMMA == 100);
// Three colours of three bytes make 9, and 8 x 4 pixels of one byte make 32.
static_assert(sizeof PALDATA == 9 && sizeof PICDATA == 32);

int main()
{
    // DAC values of 6 bits, three to a colour: index 0 black, 1 yellow, 2 a darker blue.
    const unsigned char palette[9] = {0, 0, 0, 63, 63, 0, 0, 0, 42};
    for (int i = 0; i < 9; ++i)
        if (PALDATA[i] != palette[i]) {
            std::printf("PALDATA[%d] is %d, not %d\n", i, PALDATA[i], palette[i]);
            return 1;
        }
    // The last pixel, x = 7 and y = 3, must be 10 % 3 = 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (PICDATA[y][x] != (x + y) % 3) {
                std::printf("PICDATA[%d][%d] is %d\n", y, x, PICDATA[y][x]);
                return 1;
            }
    return 0;
}
