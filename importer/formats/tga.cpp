// TGA: Truevision's pictures, indexed, truecolour or grey, plain or run-length coded; told by
// its header making sense, as it has no magic. The header is read here, the pixels decoded by
// SDL2_image.
#include "format_support.h"
#include "sdl_image_library.h"

namespace pixraw {

namespace {

using namespace format_support;

constexpr std::size_t tga_header = 18;

// A run-length coded type is its plain type plus 8 (9 is 1 + 8), so `type & 7` gives the kind of
// picture and `type & 8` whether it is coded; the functions below rely on this.
enum TgaType : std::uint8_t { indexed = 1, truecolour = 2, grey = 3, rle_indexed = 9, rle_truecolour = 10, rle_grey = 11 };

// With no magic to match, every tested header field has to hold a believable value. The length
// test comes first because the reads below go as far as byte 17.
bool plausible_tga(Bytes b)
{
    if (b.size() < tga_header)
        return false;
    const std::uint8_t map_type = b[1];
    const std::uint8_t type = b[2];
    const std::uint8_t map_bits = b[7];
    const std::uint8_t bits = b[16];
    const std::uint8_t descriptor = b[17];
    const bool known_type = type == indexed || type == truecolour || type == grey || type == rle_indexed ||
                            type == rle_truecolour || type == rle_grey;
    const bool known_bits = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
    // The entry width counts only where a colour map is declared; with map type 0 it may hold
    // anything.
    const bool known_map = map_type == 0 || (map_type == 1 && (map_bits == 15 || map_bits == 16 || map_bits == 24 ||
                                                               map_bits == 32));
    const bool mapped = (type & 7) == indexed;
    return known_type && known_bits && known_map && (descriptor & 0xC0) == 0 && (!mapped || map_type == 1) &&
           le16(b, 12) > 0 && le16(b, 14) > 0;
}

// Where the pixels end, walking the run-length packets where they are coded; 0 when the file
// ends first.
std::size_t tga_data_end(Bytes b, std::size_t at, std::uint64_t pixels, std::size_t pixel_bytes, bool coded)
{
    // `at` must not be past the end of `b`, or this unsigned subtraction wraps; tga_facts() tests
    // that before it calls. A real end is at least 18, past the header, so 0 is free to mean
    // failure.
    if (!coded)
        return b.size() - at >= pixels * pixel_bytes ? static_cast<std::size_t>(at + pixels * pixel_bytes) : 0;
    std::uint64_t decoded = 0;
    while (decoded < pixels) {
        if (at >= b.size())
            return 0;
        const std::uint8_t packet = b[at++];
        // The low seven bits hold the count less one, the top bit marks a run. With 3-byte pixels,
        // 0x83 is four pixels from 3 bytes, and 0x03 is four pixels from 12 bytes.
        const std::uint64_t count = (packet & 0x7FU) + 1;
        const std::uint64_t bytes = (packet & 0x80) != 0 ? pixel_bytes : count * pixel_bytes;
        if (b.size() - at < bytes)
            return 0;
        at += static_cast<std::size_t>(bytes);
        // The last packet may take the count past `pixels`; that still counts as complete.
        decoded += count;
    }
    return at;
}

// The refusals for unsupported kinds come before the walk over the pixels, so such a file gets its
// own reason even if it is also cut short.
Facts tga_facts(Bytes b)
{
    if (b.size() < tga_header)
        return ends_early();
    ImageFacts facts;
    facts.size = {le16(b, 12), le16(b, 14)};
    facts.decoded_bytes = b.size();
    const std::uint8_t type = b[2];
    const std::uint8_t bits = b[16];
    const std::uint8_t descriptor = b[17];
    const std::uint32_t map_first = le16(b, 3);
    // Zero entries without a map make its size below zero, whatever the entry width says.
    const std::uint32_t map_entries = b[1] == 1 ? le16(b, 5) : 0;
    // Rounded up to whole bytes: 15 bits take 2, 24 take 3.
    const std::size_t map_entry_bytes = (b[7] + 7U) / 8;
    const bool mapped = (type & 7) == indexed;
    if ((descriptor & 0x10) != 0)
        return std::string("it is a TGA stored right to left, which pixraw does not read: save it again");
    if (mapped && (bits != 8 || map_entries > 256 || map_entries == 0))
        return "it is a TGA of " + std::to_string(bits) + "-bit indices into " + std::to_string(map_entries) +
               " colours, which pixraw does not read: save it with 8-bit indices and at most 256 colours";
    if (mapped && map_first != 0)
        return "its colour map starts at entry " + std::to_string(map_first) +
               ", which pixraw does not read: save it again with the map from entry 0";
    if ((type & 7) == grey && bits != 8)
        return "it is a TGA of " + std::to_string(bits) + "-bit grey, which pixraw does not read: save it with 8 bits";
    if ((type & 7) == truecolour && bits == 8)
        return std::string("it is a TGA of 8-bit truecolour, which no program writes: save it again");

    // Byte 0 is the length of a field between header and map. With 10 there and 256 entries of 3
    // bytes, the map starts at 28 and the pixels at 796.
    const std::size_t map_at = tga_header + b[0];
    const std::size_t pixels_at = map_at + map_entries * map_entry_bytes;
    // 64 bits, because two 16-bit sides times 4 bytes a pixel can exceed 32.
    const std::uint64_t pixels = std::uint64_t{facts.size.width} * facts.size.height;
    if (b.size() < pixels_at || tga_data_end(b, pixels_at, pixels, (bits + 7U) / 8, (type & 8) != 0) == 0)
        return ends_early();

    facts.grey = (type & 7) == grey;
    // 32-bit pixels carry opacity only where the header gives them 8 attribute bits.
    facts.has_alpha = bits != 32 || (descriptor & 0x0F) == 8;
    if (mapped && b[7] == 32) {
        // A colour map's fourth byte is opacity, unless the writer left it 0 everywhere.
        std::vector<std::uint8_t> alpha(map_entries);
        // These reads stay inside the file because the size test above covered the whole map.
        for (std::size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = b[map_at + 4 * i + 3];
        if (std::any_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a != 0; }))
            facts.palette_alpha = std::move(alpha);
    }
    return facts;
}

std::optional<ClaimedSize> claimed_size(Bytes start)
{
    return start.size() >= tga_header ? std::optional<ClaimedSize>({le16(start, 12), le16(start, 14)}) : std::nullopt;
}

SDL_Surface* decode(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    return load_from_memory(sdl, sdl.load_tga, file.first(facts.decoded_bytes), error);
}

}  // namespace

// A packet for every 32-bit pixel.
const PictureFormat tga_format = {"TGA", plausible_tga, true, claimed_size, 5, metadata_bytes, tga_facts, decode};

}  // namespace pixraw
