// The picture this program is built with, as the display sequence takes it.
#include "show_picture.h"

#include "picture.h"  // a header written by pixhdr: PICDATA_*, PALDATA, PICDATA

namespace pixview {

pixhdr_picture compiled_picture()
{
    // PICDATA's rows lie one after another; its plain chars are read as the bytes they are.
    return {PICDATA_WIDTH, PICDATA_HEIGHT, PICDATA_COLORS, PALDATA, &PICDATA[0][0]};
}

}  // namespace pixview
