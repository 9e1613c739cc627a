// The HSI Raw picture format, both ways: its fields, the header parsed from bytes and
// written back, the checks a usable picture passes, and a whole file made from its parts.
//
// File layout (all words big-endian, 16 bits, signed):
//   offset  size          field
//   0       6             magic     "mhwanh"
//   6       2             version   ignored on reading; 4 when written here
//   8       2             width     pixels per row
//   10      2             height    rows
//   12      2             colors    palette entries
//   14      2             hordpi    passed through
//   16      2             verdpi    passed through
//   18      2             gamma     passed through
//   20      12            reserved  ignored on reading; zero when written here
//   32      colors * 3    palette   red, green, blue, 0-255 each
//   ...     width*height  pixels    rows top first, one palette index a byte
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pixhdr {

inline constexpr std::size_t raw_header_size = 32;
inline constexpr std::array<std::uint8_t, 6> raw_magic = {'m', 'h', 'w', 'a', 'n', 'h'};

// The largest side and resolution a header holds: its words are 16 bits, signed.
inline constexpr int raw_largest_side = 32767;
// The most colours a usable picture has: a generated header declares its palette's byte
// count (colors * 3) as a 16-bit signed number.
inline constexpr int raw_most_colors = raw_largest_side / 3;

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

// The header held in `bytes`, the file's first bytes. Fewer than 32 bytes mean the file
// ended early: the missing magic and reserved bytes read as 0, and a word that lacks either
// of its bytes as -1 (0xFFFF), so that the checks below refuse the header.
RawHeader parse_raw_header(std::span<const std::uint8_t> bytes);

// The 32 bytes that parse back to `header`.
std::array<std::uint8_t, raw_header_size> raw_header_bytes(const RawHeader& header);

// Case-sensitive comparison with "mhwanh".
bool has_raw_magic(const RawHeader& header);

// Whether a file's first bytes (as many as were read) begin with the magic: how an HSI Raw
// picture is told from the other formats.
bool starts_with_raw_magic(std::span<const std::uint8_t> first);

// Width, height and colors must each be at least 1, and colors at most raw_most_colors.
bool has_usable_dimensions(const RawHeader& header);

// Bytes a complete file holds: header, palette and every pixel. Longer files are accepted.
std::uint64_t complete_file_size(const RawHeader& header);

// A header for a new picture: the magic, version 4, the given fields, reserved bytes zero.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the fields in the file's own order
RawHeader make_raw_header(int width, int height, int colors, int hordpi = 72, int verdpi = 72, int gamma = 100);

// A whole file: `header`, then `palette` (colors * 3 bytes of 0-255), then `pixels`.
std::vector<std::uint8_t> raw_file_bytes(const RawHeader& header, std::span<const std::uint8_t> palette,
                                         std::span<const std::uint8_t> pixels);

}  // namespace pixhdr
