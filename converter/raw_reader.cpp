#include "raw_reader.h"

#include <algorithm>

namespace pixhdr {

namespace {

constexpr std::array<std::uint8_t, 6> raw_magic = {'m', 'h', 'w', 'a', 'n', 'h'};

// The largest palette byte count the generated text can declare.
constexpr int max_palette_bytes = 32767;

}  // namespace

std::int16_t read_be16(std::FILE* in)
{
    const int high = std::fgetc(in);
    const int low = std::fgetc(in);
    if (high == EOF || low == EOF)
        return -1;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

RawHeader read_header(std::FILE* in)
{
    // Short reads are not errors here: bytes past the end of the file leave the magic
    // zeroed and the words at -1, and the checks that follow refuse such a header.
    RawHeader header;
    static_cast<void>(std::fread(header.magic.data(), 1, header.magic.size(), in));
    header.version = read_be16(in);
    header.width = read_be16(in);
    header.height = read_be16(in);
    header.colors = read_be16(in);
    header.hordpi = read_be16(in);
    header.verdpi = read_be16(in);
    header.gamma = read_be16(in);
    static_cast<void>(std::fread(header.reserved.data(), 1, header.reserved.size(), in));
    return header;
}

bool has_raw_magic(const RawHeader& header)
{
    return header.magic == raw_magic;
}

bool has_usable_dimensions(const RawHeader& header)
{
    return header.width >= 1 && header.height >= 1 && header.colors >= 1 &&
           header.colors * 3 <= max_palette_bytes;
}

std::uint64_t complete_file_size(const RawHeader& header)
{
    const auto palette_bytes = static_cast<std::uint64_t>(header.colors) * 3;
    const auto pixel_bytes =
        static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
    return raw_header_size + palette_bytes + pixel_bytes;
}

bool read_palette(std::FILE* in, int colors, std::vector<std::uint8_t>& palette)
{
    palette.assign(static_cast<std::size_t>(colors) * 3, 0);
    if (std::fread(palette.data(), 1, palette.size(), in) != palette.size())
        return false;
    std::ranges::transform(palette, palette.begin(),
                           [](std::uint8_t v) { return static_cast<std::uint8_t>(v >> 2); });
    return true;
}

bool read_row(std::FILE* in, std::span<std::uint8_t> row)
{
    return std::fread(row.data(), 1, row.size(), in) == row.size();
}

}  // namespace pixhdr
