#include "image_header.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace pixraw {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Facts = std::variant<ImageFacts, std::string>;

constexpr int default_dpi = 72;
constexpr int largest_dpi = 32767;  // a 16-bit signed word in the HSI Raw header

// Room for what a file holds beyond its pixels: palettes, comments, profiles, thumbnails.
constexpr std::size_t metadata_bytes = std::size_t{1} << 20;
constexpr std::size_t jpeg_metadata_bytes = std::size_t{16} << 20;

// A progressive JPEG's decoder goes over the whole picture for every scan, and a few bytes
// make a scan: past this many (libjpeg-turbo's own limit for its TurboJPEG programs), a file
// is refused. Encoders write about ten.
constexpr int most_jpeg_scans = 500;

std::uint32_t le16(Bytes b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t le32(Bytes b, std::size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

std::uint32_t be16(Bytes b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t be32(Bytes b, std::size_t at)
{
    return be16(b, at) << 16 | be16(b, at + 2);
}

bool starts_with(Bytes b, std::string_view magic)
{
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin(),
                                                  [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
}

std::string damaged(const std::string& reason)
{
    return "it is damaged (" + reason + "): export it again";
}

std::string ends_early()
{
    return damaged("it ends before its last pixel");
}

int dpi_of(double dots_per_inch)
{
    const double dpi = std::round(dots_per_inch);
    return dpi < 1 ? default_dpi : static_cast<int>(std::fmin(dpi, largest_dpi));
}

// ---------------------------------------------------------------- GIF

// The first picture of a GIF: its descriptor, and where its data ends. Extensions before it
// are skipped; the last graphic control extension gives its transparent index.
struct GifPicture {
    ClaimedSize size;
    std::size_t palette_at = 0;  // offset of the colour table it uses, 0 for none
    std::size_t palette_entries = 0;
    int transparent = -1;
    std::size_t end = 0;  // just past its data's terminating block
};

// Skips the sub-blocks from `at` up to and past their empty terminator; 0 when the file
// ends first.
std::size_t past_sub_blocks(Bytes b, std::size_t at)
{
    while (at < b.size()) {
        const std::size_t length = b[at];
        at += 1 + length;
        if (length == 0)
            return at;
    }
    return 0;
}

// Past the extension at `at` (its introducer), noting a graphic control extension's
// transparent index; 0 when the file ends first.
std::size_t past_extension(Bytes b, std::size_t at, GifPicture& picture)
{
    if (at + 2 > b.size())
        return 0;
    if (b[at + 1] == 0xF9 && at + 7 <= b.size() && b[at + 2] == 4)
        picture.transparent = (b[at + 3] & 1) != 0 ? b[at + 6] : -1;
    return past_sub_blocks(b, at + 2);
}

// The picture whose descriptor is at `at`: its size, its colour table (its own, or the
// global one), and where its data ends.
struct GifTable {
    std::size_t at = 0;  // 0: none
    std::size_t entries = 0;
};

std::variant<GifPicture, std::string> gif_picture(Bytes b, std::size_t at, GifPicture picture, GifTable global)
{
    constexpr std::size_t descriptor = 10;
    if (at + descriptor > b.size())
        return ends_early();
    picture.size = {le16(b, at + 5), le16(b, at + 7)};
    const std::uint8_t flags = b[at + 9];
    at += descriptor;
    picture.palette_at = global.at;
    picture.palette_entries = global.entries;
    if ((flags & 0x80) != 0) {
        picture.palette_at = at;
        picture.palette_entries = std::size_t{2} << (flags & 7);
        at += 3 * picture.palette_entries;
    }
    if (at >= b.size())
        return picture;
    const std::uint8_t code_size = b[at];
    if (code_size < 2 || code_size > 8)
        return damaged("its picture's data starts with a code size of " + std::to_string(code_size) +
                       ", where a GIF has 2 to 8");
    picture.end = past_sub_blocks(b, at + 1);
    return picture;
}

// The first picture, as far as `b` goes: a reason when the file is wrong; a picture whose
// `end` is 0 when the file ends before its data does (its size is known once the descriptor
// is read).
std::variant<GifPicture, std::string> gif_first_picture(Bytes b)
{
    GifPicture picture;
    constexpr std::size_t screen_end = 13;
    if (b.size() < screen_end)
        return ends_early();
    const std::uint8_t screen_flags = b[10];
    GifTable global;
    std::size_t at = screen_end;
    if ((screen_flags & 0x80) != 0) {
        global = {at, std::size_t{2} << (screen_flags & 7)};
        at += 3 * global.entries;
    }
    while (at < b.size()) {
        const std::uint8_t introducer = b[at];
        if (introducer == 0x2C)
            return gif_picture(b, at, picture, global);
        if (introducer == 0x3B)
            return damaged("it holds no picture, only the GIF's end");
        if (introducer != 0x21)
            return damaged("a block starts with byte " + std::to_string(introducer) + ", which no GIF block does");
        at = past_extension(b, at, picture);
        if (at == 0)
            return ends_early();
    }
    return ends_early();
}

Facts gif_facts(Bytes b)
{
    auto first = gif_first_picture(b);
    if (auto* reason = std::get_if<std::string>(&first))
        return *reason;
    const GifPicture& picture = std::get<GifPicture>(first);
    if (picture.end == 0)
        return ends_early();
    if (picture.palette_at == 0)
        return damaged("its palette is missing");
    ImageFacts facts;
    facts.size = picture.size;
    facts.decoded_bytes = picture.end;  // the first picture is all that is read
    std::vector<Colour> palette(picture.palette_entries);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::size_t at = picture.palette_at + 3 * i;
        palette[i] = {b[at], b[at + 1], b[at + 2]};
    }
    facts.palette = std::move(palette);
    if (picture.transparent >= 0) {
        facts.palette_alpha.assign(picture.palette_entries, 0xFF);
        if (static_cast<std::size_t>(picture.transparent) < picture.palette_entries)
            facts.palette_alpha[static_cast<std::size_t>(picture.transparent)] = 0;
    }
    return facts;
}

// ---------------------------------------------------------------- BMP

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

// ---------------------------------------------------------------- PCX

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

// ---------------------------------------------------------------- TGA

constexpr std::size_t tga_header = 18;

enum TgaType : std::uint8_t { indexed = 1, truecolour = 2, grey = 3, rle_indexed = 9, rle_truecolour = 10, rle_grey = 11 };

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
    if (!coded)
        return b.size() - at >= pixels * pixel_bytes ? static_cast<std::size_t>(at + pixels * pixel_bytes) : 0;
    std::uint64_t decoded = 0;
    while (decoded < pixels) {
        if (at >= b.size())
            return 0;
        const std::uint8_t packet = b[at++];
        const std::uint64_t count = (packet & 0x7FU) + 1;
        const std::uint64_t bytes = (packet & 0x80) != 0 ? pixel_bytes : count * pixel_bytes;
        if (b.size() - at < bytes)
            return 0;
        at += static_cast<std::size_t>(bytes);
        decoded += count;
    }
    return at;
}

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
    const std::uint32_t map_entries = b[1] == 1 ? le16(b, 5) : 0;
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

    const std::size_t map_at = tga_header + b[0];
    const std::size_t pixels_at = map_at + map_entries * map_entry_bytes;
    const std::uint64_t pixels = std::uint64_t{facts.size.width} * facts.size.height;
    if (b.size() < pixels_at || tga_data_end(b, pixels_at, pixels, (bits + 7U) / 8, (type & 8) != 0) == 0)
        return ends_early();

    facts.grey = (type & 7) == grey;
    // 32-bit pixels carry opacity only where the header gives them 8 attribute bits.
    facts.has_alpha = bits != 32 || (descriptor & 0x0F) == 8;
    if (mapped && b[7] == 32) {
        // A colour map's fourth byte is opacity, unless the writer left it 0 everywhere.
        std::vector<std::uint8_t> alpha(map_entries);
        for (std::size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = b[map_at + 4 * i + 3];
        if (std::any_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a != 0; }))
            facts.palette_alpha = std::move(alpha);
    }
    return facts;
}

// ---------------------------------------------------------------- JPEG

struct JpegWalk {
    std::optional<ClaimedSize> size;
    unsigned components = 0;
    bool adobe = false;
    int scans = 0;
    std::size_t end = 0;  // just past the end-of-image marker
    int hordpi = default_dpi;
    int verdpi = default_dpi;
    std::string damage;
};

bool is_frame_marker(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Past the entropy-coded data from `at`: the next marker's 0xFF, or the file's end.
std::size_t past_entropy_data(Bytes b, std::size_t at)
{
    while (at + 1 < b.size()) {
        if (b[at] == 0xFF && b[at + 1] != 0 && (b[at + 1] < 0xD0 || b[at + 1] > 0xD7))
            return at;
        ++at;
    }
    return b.size();
}

void read_jfif(Bytes segment, JpegWalk& walk)
{
    if (segment.size() < 12 || !starts_with(segment, std::string_view("JFIF\0", 5)))
        return;
    const unsigned units = segment[7];
    const std::uint32_t x = be16(segment, 8);
    const std::uint32_t y = be16(segment, 10);
    if (x == 0 || y == 0 || (units != 1 && units != 2))
        return;
    const double per_inch = units == 1 ? 1.0 : 2.54;  // dots per inch, or per centimetre
    walk.hordpi = dpi_of(x * per_inch);
    walk.verdpi = dpi_of(y * per_inch);
}

// What a segment with a length says: the frame header's size and components, a JFIF
// density, Adobe's marker. False when the walk ends here.
bool read_segment(std::uint8_t marker, Bytes segment, bool header_only, JpegWalk& walk)
{
    if (is_frame_marker(marker) && !walk.size) {
        if (segment.size() < 6) {
            walk.damage = "its frame header is cut short";
            return false;
        }
        walk.size = ClaimedSize{be16(segment, 3), be16(segment, 1)};
        walk.components = segment[5];
        return !header_only;
    }
    if (marker == 0xE0)
        read_jfif(segment, walk);
    else if (marker == 0xEE && starts_with(segment, "Adobe"))
        walk.adobe = true;
    return true;
}

// The marker at `at`, which is then past it and its fill bytes; nothing where there is none.
std::optional<std::uint8_t> next_marker(Bytes b, std::size_t& at, JpegWalk& walk)
{
    if (b[at] != 0xFF) {
        walk.damage = "a marker is missing where one must be";
        return std::nullopt;
    }
    while (at < b.size() && b[at] == 0xFF)  // fill bytes
        ++at;
    if (at >= b.size())
        return std::nullopt;
    return b[at++];
}

// The markers from the start up to the end of the image, or, with `header_only`, up to the
// frame header; a scan's coded data is skipped up to the next marker.
JpegWalk walk_jpeg(Bytes b, bool header_only)
{
    JpegWalk walk;
    std::size_t at = 2;
    while (at < b.size()) {
        const std::optional<std::uint8_t> found = next_marker(b, at, walk);
        if (!found)
            return walk;
        const std::uint8_t marker = *found;
        if (marker == 0xD9) {
            walk.end = at;
            return walk;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))  // no length follows
            continue;
        const std::size_t length = at + 2 <= b.size() ? be16(b, at) : 0;
        if (at + 2 <= b.size() && length < 2)
            walk.damage = "a segment is shorter than its own length";
        if (length < 2 || b.size() - at < length || !read_segment(marker, b.subspan(at + 2, length - 2), header_only, walk))
            return walk;
        at += length;
        if (marker == 0xDA) {
            if (++walk.scans > most_jpeg_scans) {
                walk.damage = "it has more than " + std::to_string(most_jpeg_scans) + " scans";
                return walk;
            }
            at = past_entropy_data(b, at);
        }
    }
    return walk;
}

Facts jpeg_facts(Bytes b)
{
    const JpegWalk walk = walk_jpeg(b, false);
    if (!walk.damage.empty())
        return damaged(walk.damage);
    if (!walk.size || walk.scans == 0 || walk.end == 0)
        return ends_early();
    if (walk.size->height == 0)
        return damaged("its height is given after its pixels, which pixraw does not read");
    ImageFacts facts;
    facts.size = *walk.size;
    facts.decoded_bytes = walk.end;
    facts.hordpi = walk.hordpi;
    facts.verdpi = walk.verdpi;
    facts.cmyk = walk.components == 4;
    facts.cmyk_inverted = walk.adobe;
    return facts;
}

// ---------------------------------------------------------------- QOI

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

// ---------------------------------------------------------------- ILBM and PBM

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
    if (!chunks.header)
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

}  // namespace

std::optional<ImageFormat> image_format_of(std::span<const std::uint8_t> start)
{
    if (starts_with(start, "GIF87a") || starts_with(start, "GIF89a"))
        return ImageFormat::gif;
    if (starts_with(start, "BM") && start.size() >= 18) {
        const std::uint32_t header = le32(start, 14);
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
            header == 124)
            return ImageFormat::bmp;
    }
    if (start.size() >= 4 && start[0] == 0x0A && start[1] <= 5 && start[2] <= 1 &&
        (start[3] == 1 || start[3] == 2 || start[3] == 4 || start[3] == 8))
        return ImageFormat::pcx;
    if (start.size() >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF)
        return ImageFormat::jpeg;
    if (starts_with(start, "qoif"))
        return ImageFormat::qoi;
    if (start.size() >= 12 && starts_with(start, "FORM") &&
        (starts_with(start.subspan(8), "ILBM") || starts_with(start.subspan(8), "PBM ")))
        return ImageFormat::ilbm;
    if (plausible_tga(start))
        return ImageFormat::tga;
    return std::nullopt;
}

const char* format_name(ImageFormat format)
{
    switch (format) {
    case ImageFormat::gif: return "GIF";
    case ImageFormat::bmp: return "BMP";
    case ImageFormat::pcx: return "PCX";
    case ImageFormat::tga: return "TGA";
    case ImageFormat::jpeg: return "JPEG";
    case ImageFormat::qoi: return "QOI";
    case ImageFormat::ilbm: return "ILBM";
    }
    return "picture";
}

std::optional<ClaimedSize> claimed_size(ImageFormat format, std::span<const std::uint8_t> start)
{
    switch (format) {
    case ImageFormat::gif: {
        const auto first = gif_first_picture(start);
        const auto* picture = std::get_if<GifPicture>(&first);
        return picture != nullptr ? std::optional<ClaimedSize>(picture->size) : std::nullopt;
    }
    case ImageFormat::bmp: return bmp_size(start);
    case ImageFormat::pcx: return pcx_size(start);
    case ImageFormat::tga:
        return start.size() >= tga_header ? std::optional<ClaimedSize>({le16(start, 12), le16(start, 14)})
                                          : std::nullopt;
    case ImageFormat::jpeg: return walk_jpeg(start, true).size;
    case ImageFormat::qoi:
        return start.size() >= 12 ? std::optional<ClaimedSize>({be32(start, 4), be32(start, 8)}) : std::nullopt;
    case ImageFormat::ilbm: return ilbm_size(start);
    }
    return std::nullopt;
}

std::size_t most_file_bytes(ImageFormat format, std::uint64_t pixels)
{
    // The most bytes a pixel takes, coded as badly as the format allows: GIF's 12-bit codes
    // and block lengths; 32-bit BMP rows; PCX runs of one byte of each of 3 planes, each
    // taking two; a TGA packet for every 32-bit pixel; QOI's 5-byte RGBA; 24 ILBM planes and
    // a mask, with run lengths; and a JPEG coded at its worst.
    std::uint64_t per_pixel = 4;  // BMP, ILBM
    std::size_t extra = metadata_bytes;
    if (format == ImageFormat::gif)
        per_pixel = 2;
    else if (format == ImageFormat::pcx)
        per_pixel = 6;
    else if (format == ImageFormat::tga || format == ImageFormat::qoi)
        per_pixel = 5;
    if (format == ImageFormat::jpeg) {
        per_pixel = 8;
        extra = jpeg_metadata_bytes;
    }
    return static_cast<std::size_t>(std::min(pixels, most_pixels) * per_pixel) + extra;
}

std::variant<ImageFacts, std::string> image_facts(ImageFormat format, std::span<const std::uint8_t> file)
{
    switch (format) {
    case ImageFormat::gif: return gif_facts(file);
    case ImageFormat::bmp: return bmp_facts(file);
    case ImageFormat::pcx: return pcx_facts(file);
    case ImageFormat::tga: return tga_facts(file);
    case ImageFormat::jpeg: return jpeg_facts(file);
    case ImageFormat::qoi: return qoi_facts(file);
    case ImageFormat::ilbm: return ilbm_facts(file);
    }
    return std::string("it is not a picture pixraw reads");
}

}  // namespace pixraw
