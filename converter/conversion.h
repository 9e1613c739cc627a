// The conversion of an opened HSI Raw input into header text, in the two steps the program
// takes around opening its output: everything that can refuse the input comes first.
#pragma once

#include "header_writer.h"
#include "hsi_raw.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace pixhdr {

struct PictureHead {
    RawHeader header;
    std::vector<std::uint8_t> palette;  // scaled to 6 bits
};

// Reads and checks the header and the palette. Nothing when the input is not a usable HSI
// Raw picture: a wrong magic, a width, height or colour count below 1, a palette too large
// for the text to declare, or a file that ends early. `input_size` is the input's size where
// it is known in advance (a regular file): then a file shorter than its header announces is
// refused here, before anything is written.
std::optional<PictureHead> read_picture_head(std::FILE* in, std::optional<std::uint64_t> input_size);

enum class RowsResult { written, input_ended, read_failed, write_failed };

// Reads the rows one at a time and writes each as it comes, the last closing the array.
// Stops at the first row the input cannot fill (it ended, or its read failed) or the first
// failed write.
RowsResult convert_rows(std::FILE* in, const RawHeader& header, HeaderWriter& writer);

}  // namespace pixhdr
