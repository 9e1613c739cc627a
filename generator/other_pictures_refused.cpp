// Where pixraw is not built, only HSI Raw pictures are taken.
#include "other_pictures.h"

namespace pixhdr {

Refusable<ConvertedPicture> convert_other_picture(const std::string& /*path*/, const std::vector<std::string>& /*options*/)
{
    return Refusal{ExitStatus::cannot_convert,
                   "it is not an HSI Raw picture, and pixraw, which converts the others, was not built (it needs "
                   "libpng, libimagequant, SDL2_image and giflib)"};
}

}  // namespace pixhdr
