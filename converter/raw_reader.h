// Reading of HSI Raw pictures.
//
// File layout (all words big-endian, 16 bits):
//   offset  size          field
//   0       6             magic     "mhwanh"
//   6       2             version   ignored
//   8       2             width     pixels per row
//   10      2             height    rows
//   12      2             colors    palette entries
//   14      2             hordpi    passed through
//   16      2             verdpi    passed through
//   18      2             gamma     passed through
//   20      12            reserved  ignored
//   32      colors * 3    palette   red, green, blue, 0-255 each
//   ...     width*height  pixels    rows top first, one palette index a byte
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace pixhdr {

inline constexpr std::size_t raw_header_size = 32;

struct RawHeader {
    std::array<std::uint8_t, 6> magic{};
    std::int16_t version = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t colors = 0;
    std::int16_t hordpi = 0;
    std::int16_t verdpi = 0;
    std::int16_t gamma = 0;
    std::array<std::uint8_t, 12> reserved{};
};

// Two single-byte reads, high byte first; -1 (0xFFFF) when either meets the end of the file.
std::int16_t read_be16(std::FILE* in);

// Consumes all 32 header bytes. Bytes past the end of the file leave the magic zeroed
// and make the words read as -1; the caller checks the magic afterwards.
RawHeader read_header(std::FILE* in);

// Case-sensitive comparison with "mhwanh".
bool has_raw_magic(const RawHeader& header);

// Width, height and colors must each be at least 1, and the palette's byte count
// (colors * 3) must fit a 16-bit signed integer, as the generated text declares it so.
bool has_usable_dimensions(const RawHeader& header);

// Bytes a complete file holds: header, palette and every pixel. Longer files are accepted.
std::uint64_t complete_file_size(const RawHeader& header);

// Reads colors * 3 bytes and scales each from 8 to 6 bits (v >> 2).
// Returns false when the file ends first.
bool read_palette(std::FILE* in, int colors, std::vector<std::uint8_t>& palette);

// Reads one row of pixels; false when the file ends before the row is full.
bool read_row(std::FILE* in, std::span<std::uint8_t> row);

}  // namespace pixhdr
