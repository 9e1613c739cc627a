// The bundled sample: 96 x 96, 16 colours, a yellow (index 11) peace symbol on index 0.
#include "sample.h"

#include <cstdio>

static_assert(PICDATA_WIDTH == 96 && PICDATA_HEIGHT == 96 && PICDATA_COLORS == 16);
static_assert(sizeof PALDATA == 48 && sizeof PICDATA == 96 * 96);

int main()
{
    const bool yellow = PALDATA[33] == 63 && PALDATA[34] == 63 && PALDATA[35] == 0;
    const bool symbol = PICDATA[0][0] == 0 && PICDATA[47][47] == 11 && PICDATA[3][47] == 11;
    if (!yellow || !symbol) {
        std::puts("the sample's palette or pixels are not what they should be");
        return 1;
    }
    return 0;
}
