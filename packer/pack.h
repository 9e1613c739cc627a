// The packer of a picture's pixels, run at build time: the rows cut into bands, each band
// packed by liblz4's high-compression mode into a block of its own, with the index before
// them (the layout of packed_pixels.h, which the kit's unpacker reads).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace packer {

// The most rows to a band the layout holds (its band_rows is 16 bits).
constexpr std::uint32_t max_band_rows = 0xFFFF;

// The pixels of a picture `width` by `height` (rows top first, width * height bytes) packed
// in bands of `band_rows` rows (a band taller than the picture is the whole picture).
// Throws std::invalid_argument for a size of 0, a band_rows outside 1 to max_band_rows, or
// pixels that are not width * height bytes, and std::length_error for a band too large for
// LZ4 or packed bytes past 32-bit offsets.
std::vector<std::uint8_t> pack(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                               std::uint32_t band_rows);

// The pixels packed as one band, the whole picture a single block: what a PACK picture
// stores. Of the layouts measured (bench/pack_bench.py), only this one packs every picture
// within 1.1 times lz4 -12's own frame: a band cannot use matches in the bands above it, and
// bands of 16 KiB already packed some pictures to three times that. Throws as pack() does,
// and std::invalid_argument for a picture taller than max_band_rows.
std::vector<std::uint8_t> pack(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

}  // namespace packer
