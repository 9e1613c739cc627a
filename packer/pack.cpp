/*
 * Turns a picture's pixels into one buffer: the rows to a band, an index of block ends, then the
 * LZ4 blocks themselves. The checks come first, since the sizes and casts after them rely on their
 * limits. The index gets its space before any block is packed and is filled in as block sizes
 * become known. The shorter overload passes the whole height as one band.
 */
#include "pack.h"

#include "packed_pixels.h"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace packer {

std::vector<std::uint8_t> pack(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                               std::uint32_t band_rows)
{
    if (width == 0 || height == 0)
        throw std::invalid_argument("a picture of no pixels cannot be packed");
    if (band_rows == 0 || band_rows > max_band_rows)
        throw std::invalid_argument("rows to a band must be 1 to 65535");
    // Multiplied in 64 bits: in 32 bits, 65536 x 65536 would wrap to 0 and match an empty span.
    if (pixels.size() != std::uint64_t{width} * height)
        throw std::invalid_argument("the pixels are not width x height bytes");
    const std::uint32_t bands = packed_pixels::band_count(height, band_rows);
    // The first band is the largest, so its size bounds the rest; the limit checked next also
    // keeps the casts to int in range.
    const std::uint64_t band_bytes = std::uint64_t{width} * std::min(band_rows, height);
    if (band_bytes > LZ4_MAX_INPUT_SIZE)
        throw std::length_error("a band of the picture is too large for LZ4");

    // Blocks are appended behind this zeroed space, so the first one starts where the index ends.
    std::vector<std::uint8_t> packed(packed_pixels::index_end(bands));
    // Low byte first: 300 rows are stored as 44, 1.
    packed[0] = static_cast<std::uint8_t>(band_rows);
    packed[1] = static_cast<std::uint8_t>(band_rows >> 8);
    std::vector<char> block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(band_bytes))));
    std::uint64_t blocks_end = 0;
    for (std::uint32_t band = 0; band < bands; ++band) {
        const std::uint32_t top = band * band_rows;
        // The last band may be short: with 200 rows in bands of 64, the one at row 192 has 8.
        const std::uint32_t rows = std::min(band_rows, height - top);
        const auto source = pixels.subspan(std::size_t{top} * width, std::size_t{rows} * width);
        // liblz4 takes bytes as char.
        const auto* bytes = reinterpret_cast<const char*>(source.data());  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
        const int size = LZ4_compress_HC(bytes, block.data(), static_cast<int>(source.size()),
                                         static_cast<int>(block.size()), LZ4HC_CLEVEL_MAX);
        if (size <= 0)  // cannot happen with a buffer of LZ4_compressBound's size
            throw std::length_error("LZ4 could not pack a band of the picture");
        packed.insert(packed.end(), block.begin(), block.begin() + size);
        blocks_end += static_cast<std::uint64_t>(size);
        if (blocks_end > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("the packed picture is larger than 4 GiB");
        // An entry holds where its block ends, counted from the end of the index: blocks of 100
        // and 50 bytes give 100 and 150. A block's start is thus the entry before it, or 0.
        const std::size_t at = packed_pixels::band_rows_bytes + std::size_t{band} * packed_pixels::index_entry_bytes;
        for (unsigned i = 0; i < packed_pixels::index_entry_bytes; ++i)
            packed[at + i] = static_cast<std::uint8_t>(blocks_end >> (8 * i));
    }
    return packed;
}

std::vector<std::uint8_t> pack(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height)
{
    // A height of 0 fails the size check before the band check, so the message speaks of the
    // picture.
    return pack(pixels, width, height, height);
}

}  // namespace packer
