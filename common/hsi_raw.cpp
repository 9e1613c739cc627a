/*
 * Converts HSI Raw headers between file bytes and a RawHeader, checks them, and joins header,
 * palette and pixels into a whole file. Parsing refuses nothing: a short or foreign header still
 * gives a RawHeader, which the magic and dimension checks then judge. The parser and the writer
 * walk the same seven words in the same order, so a change to one list needs the same change in
 * the other.
 */
#include "hsi_raw.h"

#include <algorithm>

namespace pixhdr {

namespace {

constexpr std::size_t words_offset = 6;
// The seven words fill bytes 6 to 19, so this is words_offset + 2 * 7.
constexpr std::size_t reserved_offset = 20;

}  // namespace

RawHeader parse_raw_header(std::span<const std::uint8_t> bytes)
{
    RawHeader header;
    std::copy_n(bytes.begin(), std::min(bytes.size(), header.magic.size()), header.magic.begin());
    std::int16_t* const words[] = {&header.version, &header.width,  &header.height, &header.colors,
                                   &header.hordpi,  &header.verdpi, &header.gamma};
    for (std::size_t i = 0; i < std::size(words); ++i) {
        // With 11 bytes, width (8 and 9) is read, but height (10 and 11) lacks its low byte and
        // becomes -1.
        const std::size_t at = words_offset + 2 * i;
        *words[i] = at + 1 < bytes.size()
                        ? static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]))
                        : std::int16_t{-1};
    }
    // Without this test the unsigned subtraction below would wrap for a shorter input.
    if (bytes.size() > reserved_offset)
        std::copy_n(bytes.begin() + reserved_offset,
                    std::min(bytes.size() - reserved_offset, header.reserved.size()), header.reserved.begin());
    return header;
}

std::array<std::uint8_t, raw_header_size> raw_header_bytes(const RawHeader& header)
{
    std::array<std::uint8_t, raw_header_size> bytes{};
    std::ranges::copy(header.magic, bytes.begin());
    const std::int16_t words[] = {header.version, header.width,  header.height, header.colors,
                                  header.hordpi,  header.verdpi, header.gamma};
    for (std::size_t i = 0; i < std::size(words); ++i) {
        // Unsigned, so that the shift brings in no sign bits: 320 is 0x0140, stored as 01 40.
        const auto word = static_cast<std::uint16_t>(words[i]);
        bytes[words_offset + 2 * i] = static_cast<std::uint8_t>(word >> 8);
        bytes[words_offset + 2 * i + 1] = static_cast<std::uint8_t>(word & 0xFF);
    }
    std::ranges::copy(header.reserved, bytes.begin() + reserved_offset);
    return bytes;
}

bool starts_with_raw_magic(std::span<const std::uint8_t> first)
{
    // The size is tested first because std::equal reads six bytes of `first` unchecked.
    return first.size() >= raw_magic.size() && std::equal(raw_magic.begin(), raw_magic.end(), first.begin());
}

bool has_raw_magic(const RawHeader& header)
{
    return header.magic == raw_magic;
}

bool has_usable_dimensions(const RawHeader& header)
{
    return header.width >= 1 && header.height >= 1 && header.colors >= 1 &&
           header.colors <= raw_most_colors;
}

// Call it after has_usable_dimensions(): a negative field would convert to a huge unsigned number.
// For 320 x 200 with 256 colors it gives 32 + 768 + 64000 = 64800.
std::uint64_t complete_file_size(const RawHeader& header)
{
    const auto palette_bytes = static_cast<std::uint64_t>(header.colors) * 3;
    const auto pixel_bytes =
        static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
    return raw_header_size + palette_bytes + pixel_bytes;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the fields in the file's own order
RawHeader make_raw_header(int width, int height, int colors, int hordpi, int verdpi, int gamma)
{
    RawHeader header;
    header.magic = raw_magic;
    header.version = 4;
    // The casts check no range, so the caller keeps each value within 16 signed bits.
    header.width = static_cast<std::int16_t>(width);
    header.height = static_cast<std::int16_t>(height);
    header.colors = static_cast<std::int16_t>(colors);
    header.hordpi = static_cast<std::int16_t>(hordpi);
    header.verdpi = static_cast<std::int16_t>(verdpi);
    header.gamma = static_cast<std::int16_t>(gamma);
    return header;
}

// Lengths are not compared with the header's fields; the caller must make them agree.
std::vector<std::uint8_t> raw_file_bytes(const RawHeader& header, std::span<const std::uint8_t> palette,
                                         std::span<const std::uint8_t> pixels)
{
    const auto head = raw_header_bytes(header);
    std::vector<std::uint8_t> file(head.begin(), head.end());
    file.reserve(file.size() + palette.size() + pixels.size());
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

}  // namespace pixhdr
