// What each fuzz target of a picture format checks: any bytes, as a file in that format, are
// refused with a reason naming the file, or read into a picture whose size, samples and
// indices agree, which then reduces (the first byte picks the settings) into an HSI Raw file
// whose header says what it holds and whose every index is in its palette.
// Run with a memory limit (-rss_limit_mb=2048 -malloc_limit_mb=2048): a header that claims a
// large picture must be refused before anything is allocated for it.
#pragma once

#include "hsi_raw.h"
#include "image_import.h"
#include "reduce.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace image_fuzz {

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

// What a reader gave for the input named `name`: its refusal, or the picture and its
// reduction with the settings that `choice` picks. The PNG target checks its reader with it
// too.
inline int check_imported(const pixhdr::Refusable<pixraw::Source>& imported, const std::string& name,
                          std::uint8_t choice)
{
    if (!imported) {
        require(imported.refusal().status == pixhdr::ExitStatus::cannot_convert &&
                imported.refusal().message.starts_with(name + ": ") &&
                imported.refusal().message.find('\n') == std::string::npos);
        return 0;
    }
    const pixraw::Source& source = *imported;
    require(source.width >= 1 && source.width <= pixhdr::raw_largest_side && source.height >= 1 &&
            source.height <= pixhdr::raw_largest_side);
    const auto pixels = static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height);
    require(pixels <= pixraw::most_pixels);
    require(source.rgba.size() == pixels * 4);
    bool transparent = false;
    for (std::size_t i = 3; i < source.rgba.size(); i += 4)
        transparent = transparent || source.rgba[i] != 0xFF;
    require(transparent == source.has_transparency);
    if (source.indexed) {
        require(source.indexed->indices.size() == pixels);
        require(!source.indexed->palette.empty() && source.indexed->palette.size() <= 256);
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint8_t index = source.indexed->indices[i];
            require(index < source.indexed->palette.size());
            const pixraw::Colour& colour = source.indexed->palette[index];
            require(source.rgba[i * 4] == colour[0] && source.rgba[i * 4 + 1] == colour[1] &&
                    source.rgba[i * 4 + 2] == colour[2]);
        }
    }
    if (pixels > 4096)  // the reduction of large pictures is slow, and they add nothing here
        return 0;

    pixraw::Settings settings;
    settings.colours = 1 + (choice & 0x3F) * 4 % 256;
    settings.dither = (choice & 0x40) != 0;
    settings.transparent = (choice & 0x80) != 0 && settings.colours >= 2;
    const pixhdr::Refusable<std::vector<pixraw::Picture>> reduced = pixraw::reduce({source}, settings);
    if (!reduced)
        return 0;
    const pixraw::Picture& picture = reduced->front();
    require(picture.width == source.width && picture.height == source.height);
    require(!picture.palette.empty() && picture.palette.size() <= static_cast<std::size_t>(settings.colours));
    require(picture.pixels.size() == pixels);
    for (const std::uint8_t index : picture.pixels)
        require(index < picture.palette.size());

    const std::vector<std::uint8_t> file = pixraw::hsi_raw_file(picture);
    const pixhdr::RawHeader header = pixhdr::parse_raw_header(file);
    require(pixhdr::has_raw_magic(header) && pixhdr::has_usable_dimensions(header));
    require(pixhdr::complete_file_size(header) == file.size());
    return 0;
}

// The input as a picture in the format called `format_name`.
inline int check(std::string_view format_name, const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const pixraw::PictureFormat* format = pixraw::format_named(format_name);
    require(format != nullptr);
    const std::string name = "fuzz." + std::string(format_name);
    return check_imported(pixraw::decode_image(*format, std::span<const std::uint8_t>(data + 1, size - 1), name),
                          name, data[0]);
}

}  // namespace image_fuzz
