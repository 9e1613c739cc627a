// The picture this program is built with, as the display sequence takes it.
#include "show_picture.h"

// In a DOS program the pixels go to a section of their own, outside the data segment: the
// macro puts the attribute on the header's declaration of PICDATA (a macro is not expanded
// again inside its own expansion), and is gone before PICDATA is used below.
#if defined(PIXHDR_DOS)
#define PICDATA PIXHDR_PIXELS PICDATA
#endif
#include "picture.h"  // a header written by pixhdr: PICDATA_*, PALDATA, PICDATA
#undef PICDATA

namespace pixview {

pixhdr_picture compiled_picture()
{
    // PICDATA's rows lie one after another; its plain chars are read as the bytes they are.
    return {PICDATA_WIDTH, PICDATA_HEIGHT, PICDATA_COLORS, PALDATA, &PICDATA[0][0], nullptr, 0};
}

}  // namespace pixview
