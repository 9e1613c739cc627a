/*
 * Turns a palettised picture into the bytes of an HSI Raw file, with a header made from the
 * picture's own fields.
 */
#include "pictures.h"

#include "hsi_raw.h"

namespace pixraw {

std::vector<std::uint8_t> hsi_raw_file(const Picture& picture)
{
    const int colours = static_cast<int>(picture.palette.size());
    std::vector<std::uint8_t> palette;
    // Three bytes a colour, so 256 entries reserve 768 bytes.
    palette.reserve(picture.palette.size() * 3);
    for (const auto& entry : picture.palette)
        palette.insert(palette.end(), entry.begin(), entry.end());
    return pixhdr::raw_file_bytes(
        pixhdr::make_raw_header(picture.width, picture.height, colours, picture.hordpi, picture.verdpi), palette,
        picture.pixels);
}

}  // namespace pixraw
