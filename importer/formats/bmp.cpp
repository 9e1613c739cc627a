// BMP: Windows' and OS/2's bitmaps, their header read here, decoded by SDL2_image.
#include "format_support.h"
#include "sdl_image_library.h"

namespace pixraw {

namespace {

using namespace format_support;


std::optional<ClaimedSize> bmp_size(Bytes b)
{
    if (b.size() < 26)
        return std::nullopt;
    if (le32(b, 14) == 12)  // the OS/2 header: 16-bit sides
        return ClaimedSize{le16(b, 18), le16(b, 20)};
    const auto height = static_cast<std::int32_t>(le32(b, 22));  // negative: rows top first
    const std::uint32_t rows = height < 0 ? 0U - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
    const auto width = static_cast<std::int32_t>(le32(b, 18));
    return ClaimedSize{width < 0 ? 0 : static_cast<std::uint32_t>(width), rows};
}

Facts bmp_facts(Bytes b)
{
    const auto size = bmp_size(b);
    if (!size || b.size() < 30)
        return ends_early();
    ImageFacts facts;
    facts.size = *size;
    facts.decoded_bytes = b.size();
    const std::uint32_t header = le32(b, 14);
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
