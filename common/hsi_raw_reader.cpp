/*
 * Reads each part with a single fread() and sorts its outcome in one helper. The stream's position
 * is all that carries over between calls, so they must follow the file's order.
 */
#include "hsi_raw_reader.h"

#include <array>

namespace pixhdr {

namespace {

ReadResult read_bytes(std::FILE* in, std::span<std::uint8_t> bytes, std::size_t& got)
{
    got = std::fread(bytes.data(), 1, bytes.size(), in);
    if (got == bytes.size())
        return ReadResult::complete;
    return std::ferror(in) != 0 ? ReadResult::failed : ReadResult::ended;
}

}  // namespace

ReadResult read_raw_header(std::FILE* in, RawHeader& header)
{
    std::array<std::uint8_t, raw_header_size> bytes{};
    std::size_t got = 0;
    const ReadResult result = read_bytes(in, bytes, got);
    // Only the bytes that arrived are parsed; the zero filler would otherwise pass for real words.
    header = parse_raw_header(std::span(bytes).first(got));
    return result;
}

ReadResult read_raw_palette(std::FILE* in, const RawHeader& header, std::vector<std::uint8_t>& palette)
{
    // Zero or negative colors give an empty palette, whose read of 0 bytes counts as complete.
    palette.assign(header.colors > 0 ? static_cast<std::size_t>(header.colors) * 3 : 0, 0);
    std::size_t got = 0;
    return read_bytes(in, palette, got);
}

ReadResult read_raw_row(std::FILE* in, std::span<std::uint8_t> row)
{
    std::size_t got = 0;
    return read_bytes(in, row, got);
}

}  // namespace pixhdr
