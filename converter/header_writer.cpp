#include "header_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

namespace pixhdr {

namespace {

constexpr std::size_t buffer_size = std::size_t{256} * 1024;
constexpr std::size_t values_per_line = 30;
constexpr int palette_entries_per_line = 5;

// A pixel's text "%d," is at most four characters. Each table entry holds them in its low
// 32 bits, in memory order, and their count above: one load gives both, and the text is
// stored as four bytes whatever its length, so the buffer always keeps room for a whole line
// of the longest values.
constexpr std::array<std::uint64_t, 256> make_pixel_texts()
{
    std::array<std::uint64_t, 256> texts{};
    for (int value = 0; value < 256; ++value) {
        std::array<char, 4> chars{};
        std::size_t n = 0;
        if (value >= 100)
            chars[n++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            chars[n++] = static_cast<char>('0' + value / 10 % 10);
        chars[n++] = static_cast<char>('0' + value % 10);
        chars[n++] = ',';
        texts[static_cast<std::size_t>(value)] = std::bit_cast<std::uint32_t>(chars) | std::uint64_t{n} << 32;
    }
    return texts;
}

constexpr std::array<std::uint64_t, 256> pixel_texts = make_pixel_texts();

char* put_pixel(char* cursor, std::uint8_t value)
{
    const std::uint64_t entry = pixel_texts[value];
    const auto chars = static_cast<std::uint32_t>(entry);
    std::memcpy(cursor, &chars, sizeof chars);
    return cursor + (entry >> 32);
}

constexpr std::size_t line_room = values_per_line * sizeof(std::uint32_t) + 1;

}  // namespace

HeaderWriter::HeaderWriter(std::FILE* out) : out_(out), buffer_(buffer_size) {}

void HeaderWriter::write_preamble(const RawHeader& header, std::span<const std::uint8_t> palette)
{
    const std::array<std::pair<std::string_view, int>, 6> macros = {{
        {"#define PICDATA_COLORS ", header.colors}, {"#define PICDATA_HORDPI ", header.hordpi},
        {"#define PICDATA_VERDPI ", header.verdpi}, {"#define PICDATA_GAMMA ", header.gamma},
        {"#define PICDATA_WIDTH ", header.width},   {"#define PICDATA_HEIGHT ", header.height},
    }};
    for (const auto& [name, value] : macros) {
        append(name);
        append_number(value);
        append("\n");
    }

    append("unsigned char PALDATA[");
    append_number(static_cast<std::int16_t>(header.colors * 3));
    append("] = {\n");
    write_palette(palette);

    append("char PICDATA[");
    append_number(header.height);
    append("][");
    append_number(header.width);
    append("] = {\n");
}

void HeaderWriter::write_palette(std::span<const std::uint8_t> palette)
{
    const std::size_t entries = palette.size() / 3;
    int position_in_line = 0;
    for (std::size_t entry = 0; entry < entries; ++entry) {
        append_number(palette[entry * 3]);
        append(",");
        append_number(palette[entry * 3 + 1]);
        append(",");
        append_number(palette[entry * 3 + 2]);
        if (entry + 1 == entries) {
            append(" };\n\n");
        } else if (++position_in_line == palette_entries_per_line) {
            append(",\n");
            position_in_line = 0;
        } else {
            append(", ");
        }
    }
}

void HeaderWriter::write_row(std::span<const std::uint8_t> row, bool last_row)
{
    if (!last_row) {
        write_values(row);
        return;
    }
    write_values(row.first(row.size() - 1));
    append_number(row.back());
    append(" };");
}

// Values as "%d," in lines of at most 30; the last line is cut short where the values end.
void HeaderWriter::write_values(std::span<const std::uint8_t> values)
{
    while (!values.empty()) {
        const std::size_t count = std::min(values.size(), values_per_line);
        make_room(line_room);
        char* cursor = buffer_.data() + used_;
        if (count == values_per_line)
            cursor = put_full_line(cursor, values.data());
        else
            cursor = put_values(cursor, values.first(count));
        *cursor++ = '\n';
        used_ = static_cast<std::size_t>(cursor - buffer_.data());
        values = values.subspan(count);
    }
}

// Full lines are most of the text. Pictures have large areas of one colour, so a line of
// 30 equal values is copied whole from the last such line made; any other is formatted with
// a fixed count that the compiler unrolls.
char* HeaderWriter::put_full_line(char* cursor, const std::uint8_t* values)
{
    if (!is_uniform_line(values)) {
#pragma GCC unroll 30
        for (std::size_t i = 0; i < values_per_line; ++i)
            cursor = put_pixel(cursor, values[i]);
        return cursor;
    }
    if (uniform_line_value_ != values[0]) {
        uniform_line_value_ = values[0];
        uniform_line_length_ = static_cast<std::size_t>(
            put_values(uniform_line_.data(), {values, values_per_line}) - uniform_line_.data());
    }
    std::memcpy(cursor, uniform_line_.data(), uniform_line_length_);
    return cursor + uniform_line_length_;
}

char* HeaderWriter::put_values(char* cursor, std::span<const std::uint8_t> values)
{
    // A fold over the values, but a loop says it more plainly.
    for (const std::uint8_t value : values)
        cursor = put_pixel(cursor, value);
    return cursor;
}

// Compares the 30 bytes as four overlapping words with the first byte repeated.
bool HeaderWriter::is_uniform_line(const std::uint8_t* values)
{
    static_assert(values_per_line == 30);
    const std::uint64_t repeated = values[0] * 0x0101010101010101ULL;
    std::array<std::uint64_t, 4> words{};
    std::memcpy(words.data(), values, 8);
    std::memcpy(&words[1], values + 8, 8);
    std::memcpy(&words[2], values + 16, 8);
    std::memcpy(&words[3], values + 22, 8);
    return ((words[0] ^ repeated) | (words[1] ^ repeated) | (words[2] ^ repeated) | (words[3] ^ repeated)) == 0;
}

void HeaderWriter::append(std::string_view text)
{
    make_room(text.size());
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void HeaderWriter::append_number(int value)
{
    std::array<char, 12> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    append(std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

void HeaderWriter::make_room(std::size_t bytes)
{
    if (buffer_.size() - used_ < bytes)
        drain();
}

void HeaderWriter::drain()
{
    if (!write_failed_ && used_ > 0 && std::fwrite(buffer_.data(), 1, used_, out_) != used_)
        write_failed_ = true;
    used_ = 0;
}

bool HeaderWriter::finish()
{
    drain();
    if (!write_failed_ && std::fflush(out_) != 0)
        write_failed_ = true;
    return !write_failed_;
}

}  // namespace pixhdr
