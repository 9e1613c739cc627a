// QOI: the Quite OK Image format, its header, end and operations' pixel count read here,
// decoded by SDL2_image.
#include "format_support.h"
#include "sdl_image_library.h"

#include <array>

namespace pixraw {

namespace {

using namespace format_support;

constexpr std::size_t qoi_header = 14;
constexpr std::array<std::uint8_t, 8> qoi_end = {0, 0, 0, 0, 0, 0, 0, 1};

// Whether the operations between the header and the end give `pixels` pixels: the decoder
// repeats the last pixel where they give fewer, and the end marker alone does not show it.
bool all_pixels_there(Bytes b, std::uint64_t pixels)
{
    constexpr std::uint8_t op_rgb = 0xFE;
    constexpr std::uint8_t op_rgba = 0xFF;
    const std::size_t end = b.size() - qoi_end.size();
    std::uint64_t count = 0;
    for (std::size_t at = qoi_header; at < end && count < pixels;) {
        const std::uint8_t op = b[at];
        std::size_t length = 1;
        if (op == op_rgb)
            length = 4;
        else if (op == op_rgba)
            length = 5;
        else if ((op & 0xC0) == 0x80)  // a luma difference: two bytes
            length = 2;
        if (end - at < length)
            return false;
        at += length;
        count += (op & 0xC0) == 0xC0 && op < op_rgb ? (op & 0x3FU) + 1 : 1;  // a run, or one pixel
    }
    return count >= pixels;
}

Facts qoi_facts(Bytes b)
{
    if (b.size() < qoi_header + qoi_end.size() || !std::equal(qoi_end.begin(), qoi_end.end(), b.end() - 8))
        return ends_early();
    ImageFacts facts;
    facts.size = {be32(b, 4), be32(b, 8)};
    if (!all_pixels_there(b, std::uint64_t{facts.size.width} * facts.size.height))
        return ends_early();
    facts.decoded_bytes = b.size();
    facts.has_alpha = b[12] == 4;  // channels: 3 says the picture is opaque
    return facts;
}

bool recognises(Bytes b)
{
    return starts_with(b, "qoif");
}

std::optional<ClaimedSize> claimed_size(Bytes start)
{
    return start.size() >= 12 ? std::optional<ClaimedSize>({be32(start, 4), be32(start, 8)}) : std::nullopt;
}

SDL_Surface* decode(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    return load_from_memory(sdl, sdl.load_qoi, file.first(facts.decoded_bytes), error);
}

}  // namespace

// Five bytes for an RGBA pixel.
const PictureFormat qoi_format = {"QOI", recognises, false, claimed_size, 5, metadata_bytes, qoi_facts, decode};

}  // namespace pixraw
