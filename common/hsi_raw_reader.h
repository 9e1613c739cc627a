// Reading an HSI Raw picture from a stream, part by part in the file's order: the header,
// the palette, then the rows one at a time, so that a reader holds no more than it needs.
// Every read tells a complete read from a file that ended first and from a read that
// failed (the stream reported an error: a bad disk, a folder, a lost connection).
#pragma once

#include "hsi_raw.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace pixhdr {

enum class ReadResult { complete, ended, failed };

// The 32 header bytes, or what there is of them: a file that ends inside the header still
// gives the header that parse_raw_header() makes of its bytes, for the checks to refuse.
ReadResult read_raw_header(std::FILE* in, RawHeader& header);

// The colors * 3 palette bytes, red, green, blue, 0-255 as the file holds them (the DAC
// takes vga_hardware::to_dac of each).
ReadResult read_raw_palette(std::FILE* in, const RawHeader& header, std::vector<std::uint8_t>& palette);

// One row of pixels: row.size() bytes.
ReadResult read_raw_row(std::FILE* in, std::span<std::uint8_t> row);

}  // namespace pixhdr
