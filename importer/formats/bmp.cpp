// BMP: Windows' and OS/2's bitmaps, their header and palette read here, decoded by SDL2_image.
#include "format_support.h"
#include "sdl_image_library.h"

#include <vector>

namespace pixraw {

namespace {

using namespace format_support;

constexpr std::size_t file_header = 14;
constexpr std::uint32_t os2_header = 12;  // 16-bit sides, 3-byte palette entries

// The width, which is never negative; nothing for one that is, which bmp_facts() names.
std::optional<ClaimedSize> bmp_size(Bytes b)
{
    if (b.size() < 26)
        return std::nullopt;
    if (le32(b, 14) == 12)  // the OS/2 header: 16-bit sides
        return ClaimedSize{le16(b, 18), le16(b, 20)};
    const auto height = static_cast<std::int32_t>(le32(b, 22));  // negative: rows top first
    const std::uint32_t rows = height < 0 ? 0U - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
    const auto width = static_cast<std::int32_t>(le32(b, 18));
    if (width < 0)
        return std::nullopt;
    return ClaimedSize{static_cast<std::uint32_t>(width), rows};
}

// An indexed picture's palette, as far as it lies before the pixels: the entries its header
// counts (all that its indices reach, where it counts none), or why there is none to read.
std::variant<std::vector<Colour>, std::string> bmp_palette(Bytes b, unsigned bits)
{
    const std::uint32_t header = le32(b, 14);
    const std::size_t most = std::size_t{1} << bits;
    std::size_t entries = most;
    if (header >= 40 && b.size() >= 50) {
        const std::uint32_t counted = le32(b, 46);
        if (counted > most)
            return damaged("its header gives " + std::to_string(counted) + " palette colours, more than the " +
                           std::to_string(most) + " that " + std::to_string(bits) + "-bit pixels can use");
        if (counted != 0)
            entries = counted;
    }
    const std::size_t entry_bytes = header == os2_header ? 3 : 4;
    const std::size_t at = file_header + header;
    const std::size_t pixels_at = le32(b, 10);
    const std::size_t room = pixels_at > at ? std::min(pixels_at, b.size()) - std::min(at, b.size()) : 0;
    entries = std::min(entries, room / entry_bytes);
    if (entries == 0)
        return damaged("its palette is missing");
    std::vector<Colour> palette(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = at + i * entry_bytes;  // blue, green, red
        palette[i] = {b[entry + 2], b[entry + 1], b[entry]};
    }
    return palette;
}

Facts bmp_facts(Bytes b)
{
    if (b.size() < 30)
        return ends_early();
    const auto size = bmp_size(b);
    if (!size)
        return damaged("its width is " + std::to_string(static_cast<std::int32_t>(le32(b, 18))) +
                       " pixels, where a BMP's is 1 or more");
    ImageFacts facts;
    facts.size = *size;
    facts.decoded_bytes = b.size();
    const std::uint32_t header = le32(b, 14);
    const unsigned bits = header == os2_header ? le16(b, 24) : le16(b, 28);
    if (bits == 1 || bits == 4 || bits == 8) {
        auto palette = bmp_palette(b, bits);
        if (auto* reason = std::get_if<std::string>(&palette))
            return *reason;
        facts.palette = std::move(std::get<std::vector<Colour>>(palette));
    }
    if (header >= 40 && b.size() >= 46) {
        const auto x = static_cast<std::int32_t>(le32(b, 38));  // pixels per metre
        const auto y = static_cast<std::int32_t>(le32(b, 42));
        if (x > 0 && y > 0) {
            facts.hordpi = dpi_of(x * 0.0254);
            facts.verdpi = dpi_of(y * 0.0254);
        }
    }
    return facts;
}

bool recognises(Bytes b)
{
    if (!starts_with(b, "BM") || b.size() < 18)
        return false;
    const std::uint32_t header = le32(b, 14);
    return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
           header == 124;
}

SDL_Surface* decode(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    return load_from_memory(sdl, sdl.load_bmp, file.first(facts.decoded_bytes), error);
}

}  // namespace

// 32-bit rows at their worst.
const PictureFormat bmp_format = {"BMP", recognises, true, bmp_size, 4, metadata_bytes, bmp_facts, decode};

}  // namespace pixraw
