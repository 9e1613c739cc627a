// What the format files share: the table's entries they define, words read from bytes in
// either order, and the refusals' common words.
#pragma once

#include "hsi_raw.h"
#include "picture_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace pixraw {

// The table's entries, one in each file of formats/.
extern const PictureFormat png_format;
extern const PictureFormat gif_format;
extern const PictureFormat bmp_format;
extern const PictureFormat pcx_format;
extern const PictureFormat tga_format;
extern const PictureFormat jpeg_format;
extern const PictureFormat qoi_format;
extern const PictureFormat ilbm_format;

namespace format_support {

inline constexpr int default_dpi = 72;

// Room for what a file holds beyond its pixels: palettes, comments, profiles, thumbnails.
inline constexpr std::size_t metadata_bytes = std::size_t{1} << 20;

inline std::uint32_t le16(Bytes b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

inline std::uint32_t le32(Bytes b, std::size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

inline std::uint32_t be16(Bytes b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]);
}

inline std::uint32_t be32(Bytes b, std::size_t at)
{
    return be16(b, at) << 16 | be16(b, at + 2);
}

inline bool starts_with(Bytes b, std::string_view magic)
{
    return b.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), b.begin(),
                      [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
}

inline std::string damaged(const std::string& reason)
{
    return "it is damaged (" + reason + "): export it again";
}

inline std::string ends_early()
{
    return damaged("it ends before its last pixel");
}

inline std::string no_memory_to_read()
{
    return "there is not enough memory to read it";
}

// A resolution in dots per inch as the HSI Raw header holds it.
inline int dpi_of(double dots_per_inch)
{
    const double dpi = std::round(dots_per_inch);
    return dpi < 1 ? default_dpi : static_cast<int>(std::fmin(dpi, pixhdr::raw_largest_side));
}

}  // namespace format_support

}  // namespace pixraw
