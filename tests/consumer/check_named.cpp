// The sample as a named picture: its macros, and a pixel of the symbol in its yellow.
#include "peace.h"

static_assert(PEACE_WIDTH == 96 && PEACE_HEIGHT == 96 && PEACE_COLORS == 16);
static_assert(sizeof peace_PALDATA == 48 && sizeof peace_PICDATA == 96 * 96);

int main()
{
    const unsigned char index = peace_PICDATA[48][48];  // the centre: the symbol's stroke
    return index == 11 && peace_PALDATA[33] == 63 && peace_PALDATA[34] == 63 && peace_PALDATA[35] == 0 ? 0 : 1;
}
