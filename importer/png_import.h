// Turns a PNG into a palettised picture that an HSI Raw file can hold: an indexed PNG keeps
// its palette and indices exactly; a grey or RGB(A) one with at most 256 distinct colours
// gets a palette in the order the colours first appear, row by row.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pixraw {

struct Picture {
    int width = 0;
    int height = 0;
    int hordpi = 72;  // from the PNG's physical pixel size where it has one
    int verdpi = 72;
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue, 0-255
    std::vector<std::uint8_t> pixels;                  // width * height indices, rows top first
};

// What is wrong with a PNG that cannot become a picture, and what to do about it.
struct Refusal {
    std::string reason;
};

struct Import {
    std::optional<Picture> picture;
    Refusal refusal;  // when there is no picture
};

Import import_png(std::FILE* in);

// The HSI Raw file: 32-byte header (version 4, gamma 100), palette, pixels.
std::vector<std::uint8_t> hsi_raw_file(const Picture& picture);

}  // namespace pixraw
