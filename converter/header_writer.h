// Writing of the generated picture header: a C text with six macros, the palette as
// PALDATA (6-bit DAC values) and the pixels as PICDATA. Lines end with a single line feed
// and the text ends without one, after the closing of PICDATA.
#pragma once

#include "hsi_raw.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

namespace pixhdr {

// Formats into a large buffer of its own and hands it to the stream in big blocks.
// A failed write is remembered; nothing more is written after it.
class HeaderWriter {
public:
    explicit HeaderWriter(std::FILE* out);

    // The six macro lines, the whole PALDATA array and the PICDATA declaration line.
    // The palette holds header.colors entries of red, green, blue, already scaled.
    void write_preamble(const RawHeader& header, std::span<const std::uint8_t> palette);

    // One row of pixel values, 30 to a line; the last row closes the array.
    void write_row(std::span<const std::uint8_t> row, bool last_row);

    // Writes out what is still buffered and flushes the stream.
    // False when any write so far has failed.
    bool finish();

    bool failed() const { return write_failed_; }

private:
    void write_palette(std::span<const std::uint8_t> palette);
    void write_values(std::span<const std::uint8_t> values);
    char* put_full_line(char* cursor, const std::uint8_t* values);
    static char* put_values(char* cursor, std::span<const std::uint8_t> values);
    static bool is_uniform_line(const std::uint8_t* values);
    void append(std::string_view text);
    void append_number(int value);
    void make_room(std::size_t bytes);
    void drain();

    std::FILE* out_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool write_failed_ = false;

    // The text of the last line of 30 equal values, kept for the next such line.
    std::array<char, 30 * 4 + 4> uniform_line_{};
    std::size_t uniform_line_length_ = 0;
    int uniform_line_value_ = -1;
};

}  // namespace pixhdr
