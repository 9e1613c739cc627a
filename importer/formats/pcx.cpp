// PCX: ZSoft's pictures of 1-bit planes, 8-bit indices or 8-bit truecolour planes, their
// header, run lengths and palette read here; the 1-bit planes decoded here too (SDL2_image's
// decoder gets a row's last byte wrong where the width is not a multiple of 8), the others by
// SDL2_image.
#include "format_support.h"
#include "sdl_image_library.h"

#include <vector>

namespace pixraw {

namespace {

using namespace format_support;

constexpr std::size_t pcx_header = 128;
constexpr std::size_t pcx_palette = 769;  // the byte 12, then 256 colours

std::optional<ClaimedSize> pcx_size(Bytes b)
{
    if (b.size() < 12)
        return std::nullopt;
    const std::uint32_t x0 = le16(b, 4);
    const std::uint32_t y0 = le16(b, 6);
    const std::uint32_t x1 = le16(b, 8);
    const std::uint32_t y1 = le16(b, 10);
    return ClaimedSize{x1 >= x0 ? x1 - x0 + 1 : 0, y1 >= y0 ? y1 - y0 + 1 : 0};
}

// Where the run-length coded rows end: 0 when the file ends first. A run may go on into the
// next row, as the decoder allows.
std::size_t pcx_data_end(Bytes b, std::uint64_t total, bool coded)
{
    if (!coded)
        return b.size() - pcx_header >= total ? static_cast<std::size_t>(pcx_header + total) : 0;
    std::size_t at = pcx_header;
    std::uint64_t decoded = 0;
    while (decoded < total) {
        if (at >= b.size())
            return 0;
        const std::uint8_t byte = b[at++];
        if (byte >= 0xC0) {
            if (at >= b.size())
                return 0;
            ++at;
            decoded += byte - 0xC0U;
        } else {
            ++decoded;
        }
    }
    return at;
}

// The palette of a 1-bit PCX, in its header: 2 colours for each plane's bit.
std::vector<Colour> pcx_header_palette(Bytes b, unsigned planes)
{
    std::vector<Colour> palette;
    const std::size_t entries = std::size_t{1} << planes;
    for (std::size_t i = 0; i < entries; ++i)
        palette.push_back({b[16 + 3 * i], b[17 + 3 * i], b[18 + 3 * i]});
    // A black-and-white PCX often leaves its header's palette empty.
    if (planes == 1 && palette[0] == palette[1])
        palette = {{0, 0, 0}, {0xFF, 0xFF, 0xFF}};
    return palette;
}

// The 256 colours of an 8-bit PCX, after the byte 12 that follows its rows (which end at
// `end`); the decoder looks for them there, or at the end of the file.
std::optional<std::vector<Colour>> pcx_palette_after(Bytes b, std::size_t end)
{
    std::size_t at = 0;
    if (b.size() - end >= pcx_palette && b[end] == 12)
        at = end + 1;
    else if (b.size() - pcx_header >= pcx_palette && b[b.size() - pcx_palette] == 12)
        at = b.size() - pcx_palette + 1;
    if (at == 0)
        return std::nullopt;
    std::vector<Colour> palette;
    for (std::size_t i = 0; i < 256; ++i)
        palette.push_back({b[at + 3 * i], b[at + 3 * i + 1], b[at + 3 * i + 2]});
    return palette;
}

Facts pcx_facts(Bytes b)
{
    if (b.size() < pcx_header)
        return ends_early();
    ImageFacts facts;
    facts.size = *pcx_size(b);
    const unsigned bits = b[3];
    const unsigned planes = b[65];
    const std::uint32_t line_bytes = le16(b, 66);
    const bool planar = bits == 1 && planes >= 1 && planes <= 4;
    if (!planar && !(bits == 8 && (planes == 1 || planes == 3)))
        return "it is a PCX of " + std::to_string(bits) + " bits in " + std::to_string(planes) +
               (planes == 1 ? " plane" : " planes") +
               ", which pixraw does not read: save it with 256 or 16 colours, or in truecolour";
    if (b[2] > 1)
        return damaged("its encoding is " + std::to_string(b[2]) + ", where a PCX has 0 or 1");
    if (std::uint64_t{line_bytes} * 8 < std::uint64_t{facts.size.width} * bits)
        return damaged("its rows are " + std::to_string(line_bytes) + " bytes, too short for " +
                       std::to_string(facts.size.width) + " pixels");
    const std::size_t end = pcx_data_end(b, std::uint64_t{line_bytes} * planes * facts.size.height, b[2] == 1);
    if (end == 0)
        return ends_early();
    facts.decoded_bytes = b.size();
    if (planar) {
        facts.palette = pcx_header_palette(b, planes);
    } else if (planes == 1) {
        auto palette = pcx_palette_after(b, end);
        if (!palette)
            return damaged("its palette of 256 colours is missing");
        facts.palette = std::move(*palette);
    }
    return facts;
}

bool recognises(Bytes b)
{
    return b.size() >= 4 && b[0] == 0x0A && b[1] <= 5 && b[2] <= 1 && (b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8);
}

// The bytes of the rows, one at a time, run-length coded or not; a run may go on into the next
// row.
class RowBytes {
public:
    RowBytes(Bytes file, bool coded) : file_(file), coded_(coded) {}

    // False when the file ends first.
    bool next(std::uint8_t& byte)
    {
        while (left_ == 0) {
            if (at_ >= file_.size())
                return false;
            const std::uint8_t first = file_[at_++];
            if (!coded_ || first < 0xC0) {
                byte = first;
                return true;
            }
            if (at_ >= file_.size())
                return false;
            left_ = first & 0x3FU;
            value_ = file_[at_++];
        }
        --left_;
        byte = value_;
        return true;
    }

private:
    Bytes file_;
    bool coded_;
    std::size_t at_ = pcx_header;
    unsigned left_ = 0;
    std::uint8_t value_ = 0;
};

// A picture of 1 to 4 planes of a bit a pixel: each row holds each plane's bits in turn, the
// first plane's the lowest bit of the index, the leftmost pixel in a byte's top bit.
SDL_Surface* decode_planes(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    const unsigned planes = file[65];
    const std::size_t line_bytes = le16(file, 66);
    const auto width = static_cast<int>(facts.size.width);
    const auto height = static_cast<int>(facts.size.height);
    SDL_Surface* surface = new_surface(sdl, width, height, SDL_PIXELFORMAT_INDEX8, error);
    if (surface == nullptr)
        return nullptr;
    RowBytes bytes(file, file[2] == 1);
    std::vector<std::uint8_t> row(line_bytes * planes);
    for (int y = 0; y < height; ++y) {
        for (std::uint8_t& byte : row) {
            if (!bytes.next(byte)) {
                error = ends_early();
                sdl.free_surface(surface);
                return nullptr;
            }
        }
        std::uint8_t* pixels = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (std::size_t x = 0; x < facts.size.width; ++x) {
            unsigned index = 0;
            for (unsigned plane = 0; plane < planes; ++plane)
                index |= (row[plane * line_bytes + x / 8] >> (7 - x % 8) & 1U) << plane;
            pixels[x] = static_cast<std::uint8_t>(index);
        }
    }
    return surface;
}

SDL_Surface* decode(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    if (file[3] == 1)
        return decode_planes(sdl, file, facts, error);
    return load_from_memory(sdl, sdl.load_pcx, file.first(facts.decoded_bytes), error);
}

}  // namespace

// Runs of one byte of each of 3 planes, each run taking two bytes.
const PictureFormat pcx_format = {"PCX", recognises, true, pcx_size, 6, metadata_bytes, pcx_facts, decode};

}  // namespace pixraw
