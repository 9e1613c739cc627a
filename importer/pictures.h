// The pictures pixraw works with: a Source, as a picture file is decoded (its pixels in RGBA,
// and an indexed picture's palette and indices beside them), and a Picture, palettised, as an
// HSI Raw file holds it; and the most pixels a source may have.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pixraw {

using Colour = std::array<std::uint8_t, 3>;  // red, green, blue, 0-255

// The most pixels converted: far more than a VGA screen shows (64,000), and few enough that
// the decoded picture and its colour reduction (about 8 bytes a pixel) fit in memory. A
// picture whose header claims more is refused before anything is allocated for it.
inline constexpr std::uint32_t most_pixels_side = 4096;
inline constexpr std::uint64_t most_pixels = std::uint64_t{most_pixels_side} * most_pixels_side;

// A palettised picture, as an HSI Raw file holds it.
struct Picture {
    int width = 0;
    int height = 0;
    int hordpi = 72;  // from the file's physical pixel size where it has one
    int verdpi = 72;
    std::vector<Colour> palette;
    std::vector<std::uint8_t> pixels;  // width * height indices, rows top first
};

struct Indexed {
    std::vector<Colour> palette;
    std::vector<std::uint8_t> indices;  // width * height
};

// A picture as its file was decoded.
struct Source {
    int width = 0;
    int height = 0;
    int hordpi = 72;
    int verdpi = 72;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows top first
    std::optional<Indexed> indexed;  // for an indexed picture
    bool has_transparency = false;   // some pixel is not fully opaque
};

// The HSI Raw file of `picture`: 32-byte header (version 4, gamma 100), palette, pixels.
std::vector<std::uint8_t> hsi_raw_file(const Picture& picture);

}  // namespace pixraw
