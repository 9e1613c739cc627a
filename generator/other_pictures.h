// Pictures that are not HSI Raw files (a PNG, GIF, BMP, ...), converted in this process as
// pixraw converts them. Two builds of it: through pixraw's library where pixraw is built,
// and one that refuses them where it is not (its libraries are missing).
#pragma once

#include "refusal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pixhdr {

struct ConvertedPicture {
    int width = 0;
    int height = 0;
    int hordpi = 72;
    int verdpi = 72;
    std::vector<std::uint8_t> palette;  // red, green, blue, 0-255 each
    std::vector<std::uint8_t> pixels;   // width * height palette indices, rows top first
};

// The picture at `path` reduced with pixraw's `options`; a refusal says why in pixraw's
// words, without its name.
Refusable<ConvertedPicture> convert_other_picture(const std::string& path, const std::vector<std::string>& options);

}  // namespace pixhdr
