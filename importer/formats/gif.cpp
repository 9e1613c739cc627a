// GIF: the first picture of the file, its descriptor and colour table read here, its pixels
// decoded with giflib.
#include "format_support.h"
#include "sdl_image_library.h"

#include <gif_lib.h>

#include <array>
#include <cstring>
#include <memory>

namespace pixraw {

namespace {

using namespace format_support;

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

bool recognises(Bytes b)
{
    return starts_with(b, "GIF87a") || starts_with(b, "GIF89a");
}

std::optional<ClaimedSize> claimed_size(Bytes start)
{
    const auto first = gif_first_picture(start);
    const auto* picture = std::get_if<GifPicture>(&first);
    return picture != nullptr ? std::optional<ClaimedSize>(picture->size) : std::nullopt;
}

struct Reading {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

int read_bytes(GifFileType* gif, GifByteType* to, int wanted)
{
    auto* reading = static_cast<Reading*>(gif->UserData);
    const std::size_t count = std::min(static_cast<std::size_t>(wanted), reading->file.size() - reading->at);
    std::memcpy(to, reading->file.data() + reading->at, count);
    reading->at += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        static_cast<void>(DGifCloseFile(gif, &ignored));
    }
};

// giflib's error, in our words.
std::string giflib_reason(int code)
{
    switch (code) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON: return ends_early();
    case D_GIF_ERR_NOT_ENOUGH_MEM: return no_memory_to_read();
    case D_GIF_ERR_IMAGE_DEFECT: return damaged("its pixels' codes are wrong");
    case D_GIF_ERR_DATA_TOO_BIG: return damaged("its picture goes past the size its descriptor gives");
    default: break;
    }
    const char* words = GifErrorString(code);
    return damaged(words != nullptr ? words : "giflib cannot read it");
}

// The rows of an interlaced picture come in four passes: every 8th row from row 0, every
// 8th from 4, every 4th from 2, every 2nd from 1.
bool read_rows(GifFileType* gif, SDL_Surface& surface)
{
    const int height = surface.h;
    auto* pixels = static_cast<std::uint8_t*>(surface.pixels);
    const auto row = [&](int y) { return pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch; };
    if (gif->Image.Interlace) {
        constexpr std::array<int, 4> first = {0, 4, 2, 1};
        constexpr std::array<int, 4> step = {8, 8, 4, 2};
        for (std::size_t pass = 0; pass < first.size(); ++pass)
            for (int y = first[pass]; y < height; y += step[pass])
                if (DGifGetLine(gif, row(y), surface.w) == GIF_ERROR)
                    return false;
        return true;
    }
    for (int y = 0; y < height; ++y)
        if (DGifGetLine(gif, row(y), surface.w) == GIF_ERROR)
            return false;
    return true;
}

// Skips the extension whose record has just been read, block by block.
bool skip_extension(GifFileType* gif)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// The picture whose descriptor record has just been read.
SDL_Surface* read_picture(const SdlImage& sdl, GifFileType* gif, std::string& error)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        error = giflib_reason(gif->Error);
        return nullptr;
    }
    const ColorMapObject* colours = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    if (colours == nullptr || gif->Image.Width < 1 || gif->Image.Height < 1) {
        error = damaged("its picture has no palette, or no pixels");
        return nullptr;
    }
    SDL_Surface* surface = new_surface(sdl, gif->Image.Width, gif->Image.Height, SDL_PIXELFORMAT_INDEX8, error);
    if (surface == nullptr)
        return nullptr;
    for (int i = 0; i < colours->ColorCount && i < surface->format->palette->ncolors; ++i) {
        const GifColorType& c = colours->Colors[i];
        surface->format->palette->colors[i] = {c.Red, c.Green, c.Blue, 0xFF};
    }
    if (!read_rows(gif, *surface)) {
        error = giflib_reason(gif->Error);
        sdl.free_surface(surface);
        return nullptr;
    }
    return surface;
}

SDL_Surface* first_picture(const SdlImage& sdl, GifFileType* gif, std::string& error)
{
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            error = giflib_reason(gif->Error);
            return nullptr;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            error = damaged("it holds no picture");
            return nullptr;
        }
        if (record == IMAGE_DESC_RECORD_TYPE)
            return read_picture(sdl, gif, error);
        if (record == EXTENSION_RECORD_TYPE && !skip_extension(gif)) {
            error = giflib_reason(gif->Error);
            return nullptr;
        }
    }
}

// The first picture, through giflib: SDL2_image's own GIF decoder writes past its buffers on
// some hostile data, while giflib checks its codes.
SDL_Surface* decode(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error)
{
    Reading reading{file.first(facts.decoded_bytes)};
    int code = 0;
    const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reading, read_bytes, &code));
    if (!gif) {
        error = giflib_reason(code);
        return nullptr;
    }
    return first_picture(sdl, gif.get(), error);
}

}  // namespace

// 12-bit codes and block lengths make the worst coding about 2 bytes a pixel.
const PictureFormat gif_format = {"GIF", recognises, true, claimed_size, 2, metadata_bytes, gif_facts, decode};

}  // namespace pixraw
