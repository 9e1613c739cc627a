// ILBM and PBM: Deluxe Paint's IFF pictures, of bit planes or of a byte a pixel. The chunks are
// walked here as the decoder walks them; an ILBM's planes are decoded by SDL2_image, a PBM's
// bytes here.
#include "format_support.h"
#include "sdl_image_library.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pixraw {

namespace {

using namespace format_support;

// An ILBM's chunks as its decoder walks them, so that what is checked here is what it reads:
// it takes 20 bytes for a BMHD and 4 for a CAMG whatever their lengths say, skips what is
// left of a chunk by its length less what it took (as a 32-bit count, stopping at the file's
// end), and keeps the last header and palette before the BODY; any CAMG that asks for HAM or
// half-bright counts.
struct IlbmChunks {
    std::optional<Bytes> header;
    std::optional<Bytes> colours;
    bool ham = false;
    bool half_bright = false;
    bool body = false;
    std::size_t body_at = 0;
    std::size_t body_bytes = 0;
    std::string damage;  // a chunk that the file ends inside, or a palette too large
};

bool chunk_is(Bytes b, std::size_t at, std::string_view id)
{
    return starts_with(b.subspan(at), id);
}

// What the chunk at `id_at` gives the walk; how many bytes of its data the decoder takes, or
// nothing where it stops.
std::optional<std::size_t> take_chunk(Bytes b, std::size_t id_at, IlbmChunks& chunks)
{
    const std::size_t at = id_at + 8;
    const std::uint32_t length = be32(b, id_at + 4);
    const std::size_t left = b.size() - at;
    if (chunk_is(b, id_at, "BMHD")) {
        if (left < 20)
            return std::nullopt;
        chunks.header = b.subspan(at, 20);
        return 20;
    }
    if (chunk_is(b, id_at, "CMAP")) {
        if (length > 768) {
            chunks.damage = "its palette has more than 256 colours";
            return std::nullopt;
        }
        if (left < length)
            return std::nullopt;
        chunks.colours = b.subspan(at, length);
        return length;
    }
    if (chunk_is(b, id_at, "CAMG")) {
        if (left < 4)
            return std::nullopt;
        chunks.ham = chunks.ham || (be32(b, at) & 0x800) != 0;
        chunks.half_bright = chunks.half_bright || (be32(b, at) & 0x80) != 0;
        return 4;
    }
    return 0;
}

// "its BMHD chunk", or "a chunk" where its name is not letters, digits and spaces.
std::string chunk_named(Bytes b, std::size_t id_at)
{
    const std::string id(b.begin() + static_cast<std::ptrdiff_t>(id_at), b.begin() + static_cast<std::ptrdiff_t>(id_at + 4));
    const bool readable = std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
    });
    return readable ? "its " + id + " chunk" : std::string("a chunk");
}

IlbmChunks walk_ilbm(Bytes b)
{
    IlbmChunks chunks;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::size_t id_at = at;
        std::uint32_t length = be32(b, at + 4);
        at += 8;
        if (chunk_is(b, id_at, "BODY")) {
            chunks.body = true;
            chunks.body_at = at;
            chunks.body_bytes = std::min<std::size_t>(length, b.size() - at);
            break;
        }
        // A chunk before the pixels that the file ends inside leaves no pixels to read.
        if (length > b.size() - at) {
            chunks.damage = chunk_named(b, id_at) + " says it is " + std::to_string(length) +
                            " bytes long, and the file ends before that";
            break;
        }
        const std::optional<std::size_t> taken = take_chunk(b, id_at, chunks);
        if (!taken)
            break;
        at += *taken;
        // The decoder counts a CAMG's whole length as taken, not the 4 bytes it read.
        const std::uint32_t counted = chunk_is(b, id_at, "CAMG") ? length : static_cast<std::uint32_t>(*taken);
        length += length & 1;
        length -= counted;
        at = std::min(b.size(), at + length);
    }
    return chunks;
}

std::optional<ClaimedSize> ilbm_size(Bytes b)
{
    const IlbmChunks chunks = walk_ilbm(b);
    if (!chunks.header || !chunks.damage.empty())  // the whole file's facts say what is wrong
        return std::nullopt;
    return ClaimedSize{be16(*chunks.header, 0), be16(*chunks.header, 2)};
}

// Why an ILBM of this header is not read, if it is not.
std::optional<std::string> ilbm_refusal(Bytes h, const IlbmChunks& chunks, bool packed)
{
    const unsigned planes = h[8];
    const unsigned masking = h[9];
    const unsigned compression = h[10];
    if (compression > 1)
        return "it is an ILBM compressed in way " + std::to_string(compression) +
               ", which pixraw does not read: save it uncompressed or with ByteRun1";
    if (packed && masking == 1)
        return std::string("it is a PBM with a mask plane, which pixraw does not read: save it without one");
    if (chunks.ham && planes != 6 && planes != 8)
        return damaged("a HAM picture has 6 or 8 planes, and this one says " + std::to_string(planes));
    if (planes == 0 || (planes > 8 && planes != 24))
        return "it is an ILBM of " + std::to_string(planes) +
               " planes, which pixraw does not read: save it with at most 8 planes (256 colours) or 24";
    // The decoder would write that palette into a picture that has none.
    if (planes == 24 && chunks.colours && chunks.colours->size() >= 3)
        return std::string("it is an ILBM of 24 planes with a palette, which pixraw does not read: save it without one");
    const bool indexed = planes <= 8 && !chunks.ham;
    if (indexed && (!chunks.colours || chunks.colours->size() < 3))
        return damaged("its palette is missing");
    return std::nullopt;
}

Facts ilbm_facts(Bytes b)
{
    if (b.size() < 12)
        return ends_early();
    const bool packed = starts_with(b.subspan(8), "PBM ");
    const IlbmChunks chunks = walk_ilbm(b);
    if (!chunks.damage.empty())
        return damaged(chunks.damage);
    const std::optional<Bytes>& header = chunks.header;
    const bool body = chunks.body;
    if (!header || !body)
        return damaged(header ? "its pixels are missing" : "its header is missing before its pixels");
    const Bytes h = *header;
    if (auto reason = ilbm_refusal(h, chunks, packed))
        return *reason;
    ImageFacts facts;
    facts.size = {be16(h, 0), be16(h, 2)};
    facts.decoded_bytes = b.size();
    facts.packed = packed;
    facts.pixels_at = chunks.body_at;
    facts.pixels_bytes = chunks.body_bytes;
    facts.compressed = h[10] == 1;
    const unsigned planes = h[8];
    const unsigned masking = h[9];
    const bool indexed = planes <= 8 && !chunks.ham;
    const Bytes colours = indexed ? *chunks.colours : Bytes{};
    if (indexed && !(chunks.half_bright || (planes == 6 && colours.size() / 3 == 32))) {
        std::vector<Colour> palette(colours.size() / 3);
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
        facts.palette = std::move(palette);
    }
    if (masking == 1 && indexed && !packed && planes < 8)
        facts.stencil_plane = static_cast<int>(planes);
    const std::uint32_t transparent = be16(h, 12);
    if (masking == 2 && indexed && transparent < 256) {
        facts.palette_alpha.assign(256, 0xFF);
        facts.palette_alpha[transparent] = 0;
    }
    return facts;
}

bool recognises(Bytes b)
{
    return b.size() >= 12 && starts_with(b, "FORM") && (starts_with(b.subspan(8), "ILBM") || starts_with(b.subspan(8), "PBM "));
}

// One row of `row.size()` bytes from `body` at `at`, stored as it is or run-length coded
// with ByteRun1 (a count byte n: n + 1 bytes follow as they are, or 1 - n copies of the next
// byte; -128 is nothing). A run may not go past the row's end.
bool read_row(std::span<const std::uint8_t> body, std::size_t& at, bool compressed, std::span<std::uint8_t> row)
{
    if (!compressed) {
        if (body.size() - at < row.size())
            return false;
        std::memcpy(row.data(), body.data() + at, row.size());
        at += row.size();
        return true;
    }
    std::size_t filled = 0;
    while (filled < row.size()) {
        if (at >= body.size())
            return false;
        const auto count = static_cast<std::int8_t>(body[at++]);
        if (count == -128)
            continue;
        if (count >= 0) {
            const std::size_t length = static_cast<std::size_t>(count) + 1;
            if (length > row.size() - filled || body.size() - at < length)
                return false;
            std::memcpy(row.data() + filled, body.data() + at, length);
            at += length;
            filled += length;
        } else {
            const auto length = static_cast<std::size_t>(1 - count);
            if (length > row.size() - filled || at >= body.size())
                return false;
            std::memset(row.data() + filled, body[at++], length);
            filled += length;
        }
    }
    return true;
}

// A PBM's pixels, a byte each (Deluxe Paint's IFF of a byte a pixel, which GrafX2 writes too),
// decoded here: SDL2_image's ILBM decoder reads PBM rows as if they were padded to 16 pixels,
// where they are padded to an even number of bytes.
SDL_Surface* decode_pbm(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    const auto width = static_cast<int>(facts.size.width);
    const auto height = static_cast<int>(facts.size.height);
    SDL_Surface* surface = new_surface(sdl, width, height, SDL_PIXELFORMAT_INDEX8, error);
    if (surface == nullptr)
        return nullptr;
    const std::span<const std::uint8_t> body = file.subspan(facts.pixels_at, facts.pixels_bytes);
    std::vector<std::uint8_t> row(facts.size.width + (facts.size.width & 1));  // rows are an even length
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        if (!read_row(body, at, facts.compressed, row)) {
            error = damaged("its pixels end before its last row, or a run goes past a row's end");
            sdl.free_surface(surface);
            return nullptr;
        }
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    row.data(), facts.size.width);
    }
    return surface;
}

SDL_Surface* decode(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    if (facts.packed)
        return decode_pbm(sdl, file, facts, error);
    return load_from_memory(sdl, sdl.load_lbm, file.first(facts.decoded_bytes), error);
}

}  // namespace

// 24 planes and a mask, with run lengths.
const PictureFormat ilbm_format = {"ILBM", recognises, true, ilbm_size, 4, metadata_bytes, ilbm_facts, decode};

}  // namespace pixraw
