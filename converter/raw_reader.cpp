#include "raw_reader.h"

#include <algorithm>

namespace pixhdr {

RawHeader read_header(std::FILE* in)
{
    // A short read is not an error here: the checks that follow refuse such a header.
    std::array<std::uint8_t, raw_header_size> bytes{};
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    return parse_raw_header(std::span(bytes).first(got));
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
