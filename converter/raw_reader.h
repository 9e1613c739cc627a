// Reading of HSI Raw pictures from a stream (the format itself: hsi_raw.h).
#pragma once

#include "hsi_raw.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace pixhdr {

// Consumes the 32 header bytes, or what there is of them: bytes past the end of the file
// leave the magic zeroed and make the words read as -1; the caller checks the magic
// afterwards.
RawHeader read_header(std::FILE* in);

// Reads colors * 3 bytes and scales each from 8 to 6 bits (v >> 2).
// Returns false when the file ends first.
bool read_palette(std::FILE* in, int colors, std::vector<std::uint8_t>& palette);

// Reads one row of pixels; false when the file ends before the row is full.
bool read_row(std::FILE* in, std::span<std::uint8_t> row);

}  // namespace pixhdr
