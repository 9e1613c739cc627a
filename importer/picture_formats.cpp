#include "picture_formats.h"

#include "formats/format_support.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pixraw {

namespace {

// In the order of the lists in messages, which is also the order they are tried in: a TGA,
// which has no magic, is told by its header making sense, and so comes after the formats whose
// magic could make sense as one (a PCX's); the second byte of a JPEG, a QOI or an ILBM, which
// follow, is never a TGA's 0 or 1.
constexpr std::array<const PictureFormat*, 8> table = {&png_format, &gif_format,  &bmp_format, &pcx_format,
                                                       &tga_format, &jpeg_format, &qoi_format, &ilbm_format};

}  // namespace

const PictureFormat* format_of(Bytes first)
{
    const auto* const found = std::find_if(table.begin(), table.end(),
                                    [&](const PictureFormat* format) { return format->recognises(first); });
    return found != table.end() ? *found : nullptr;
}

// cppcheck-suppress unusedFunction ; the fuzz targets' way to a format
const PictureFormat* format_named(std::string_view name)
{
    const auto* const found = std::find_if(table.begin(), table.end(),
                                    [&](const PictureFormat* format) { return format->name == name; });
    return found != table.end() ? *found : nullptr;
}

std::size_t most_file_bytes(const PictureFormat& format, std::uint64_t pixels)
{
    return static_cast<std::size_t>(std::min(pixels, most_pixels) * format.most_bytes_a_pixel) +
           format.most_metadata_bytes;
}

std::optional<std::string> beyond_limits(ClaimedSize size)
{
    const std::string sides = std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
    const auto largest = static_cast<std::uint32_t>(pixhdr::raw_largest_side);
    if (size.width == 0 || size.height == 0)
        return format_support::damaged("its header says " + sides);
    if (size.width > largest || size.height > largest)
        return "it is " + sides + ", and an HSI Raw picture holds at most " + std::to_string(largest) +
               " on a side: scale it down first";
    if (std::uint64_t{size.width} * size.height > most_pixels)
        return "it is " + sides + ", more than the " + std::to_string(most_pixels) + " (" +
               std::to_string(most_pixels_side) + " x " + std::to_string(most_pixels_side) +
               ") that pixraw converts: scale it down first";
    return std::nullopt;
}

std::string format_names(bool indexed_only)
{
    std::vector<std::string_view> names;
    for (const PictureFormat* format : table)
        if (format->holds_indexed || !indexed_only)
            names.push_back(format->name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace pixraw
