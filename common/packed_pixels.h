// How a picture's pixels are stored packed (pixhdr_add_picture's PACK): the facts that the
// packer at build time and the kit's unpacker share.
//
// The rows, top first, are cut into bands of `band_rows` rows each (the last band may have
// fewer). Each band is an LZ4 block of its own (LZ4's block format: a token, literals, a
// two-byte offset back into the band's own output, a match length): no match reaches into
// another band, so any band unpacks alone into a work area of band_rows * width bytes, and
// a picture drawn in part, clipped or keyed unpacks only the bands it shows.
//
//   bytes 0-1       band_rows, little-endian, 1 or more
//   then            an index: for each band, a 32-bit little-endian offset of the end of
//                   its block, counted from the first byte after the index; band i's block
//                   starts where band i - 1's ends (band 0's at that first byte)
//   then            the blocks
//
// The width and height are the picture's own (struct pixhdr_picture), and the number of
// bands follows from them: (height + band_rows - 1) / band_rows.
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include <stdint.h>

namespace packed_pixels {

constexpr uint32_t band_rows_bytes = 2;
constexpr uint32_t index_entry_bytes = 4;

// The bytes before the first block, for a picture of `bands` bands.
constexpr uint32_t index_end(uint32_t bands)
{
    return band_rows_bytes + bands * index_entry_bytes;
}

// The bands of a picture `height` rows tall, `band_rows` rows to a band (1 or more).
constexpr uint32_t band_count(uint32_t height, uint32_t band_rows)
{
    return (height + band_rows - 1) / band_rows;
}

// LZ4's block format: a sequence's token holds its literals' count in the high four bits
// and its match length less min_match in the low four; 15 in either is continued by
// bytes that add up to a byte below 255. The match's offset (1 to 65535) follows the
// literals, low byte first. The block ends with a sequence of literals alone.
constexpr uint32_t min_match = 4;
constexpr uint8_t length_continues = 15;
constexpr uint8_t length_byte_continues = 255;

}  // namespace packed_pixels
