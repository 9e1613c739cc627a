// QOI: the Quite OK Image format, its header and end read here, decoded by SDL2_image.
#include "format_support.h"
#include "sdl_image_library.h"

#include <array>

namespace pixraw {

namespace {

using namespace format_support;


constexpr std::size_t qoi_header = 14;
constexpr std::array<std::uint8_t, 8> qoi_end = {0, 0, 0, 0, 0, 0, 0, 1};

Facts qoi_facts(Bytes b)
{
    if (b.size() < qoi_header + qoi_end.size() || !std::equal(qoi_end.begin(), qoi_end.end(), b.end() - 8))
        return ends_early();
    ImageFacts facts;
    facts.size = {be32(b, 4), be32(b, 8)};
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
