// Reads a PNG into what pixraw works from: its size, its resolution and its pixels as 8-bit
// RGBA, and for an indexed PNG also its palette and indices, so that they can be kept.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pixraw {

using Colour = std::array<std::uint8_t, 3>;  // red, green, blue, 0-255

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

// What is wrong with a PNG that cannot be read, and what to do about it.
struct Refusal {
    std::string reason;
};

struct Import {
    std::optional<Source> source;
    Refusal refusal;  // when there is no source
};

Import import_png(std::FILE* in);

// The HSI Raw file: 32-byte header (version 4, gamma 100), palette, pixels.
std::vector<std::uint8_t> hsi_raw_file(const Picture& picture);

}  // namespace pixraw
