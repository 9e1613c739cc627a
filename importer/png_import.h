// Reads a PNG into what pixraw works from: its size, its resolution and its pixels as 8-bit
// RGBA, and for an indexed PNG also its palette and indices, so that they can be kept.
#pragma once

#include "refusal.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pixraw {

using Colour = std::array<std::uint8_t, 3>;  // red, green, blue, 0-255

// The most pixels converted: far more than a VGA screen shows (64,000), and few enough that
// the decoded picture and its colour reduction (about 8 bytes a pixel) fit in memory. A
// picture whose header claims more is refused before anything is allocated for it.
inline constexpr std::uint64_t most_pixels = std::uint64_t{4096} * 4096;

// A palettised picture, as an HSI Raw file holds it.
struct Picture {
    int width = 0;
    int height = 0;
    int hordpi = 72;  // from the PNG's physical pixel size where it has one
    int verdpi = 72;
    std::vector<Colour> palette;
    std::vector<std::uint8_t> pixels;  // width * height indices, rows top first
};

struct Indexed {
    std::vector<Colour> palette;
    std::vector<std::uint8_t> indices;  // width * height
};

struct Source {
    int width = 0;
    int height = 0;
    int hordpi = 72;
    int verdpi = 72;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows top first
    std::optional<Indexed> indexed;  // for an indexed PNG
    bool has_transparency = false;   // some pixel is not fully opaque
};

// The PNG that `in` reads from its first byte; `name` names it in a refusal (status
// cannot_convert), which says what is wrong with it and what to do about it.
pixhdr::Refusable<Source> import_png(std::FILE* in, const std::string& name);

// The HSI Raw file: 32-byte header (version 4, gamma 100), palette, pixels.
std::vector<std::uint8_t> hsi_raw_file(const Picture& picture);

}  // namespace pixraw
