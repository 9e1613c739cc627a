/*
 * Decodes a GIF from memory into a paletted surface through giflib's record-by-record interface.
 * decode_gif opens the bytes, first_picture walks the records up to an image descriptor, and
 * read_picture makes the surface and fills its palette and rows. The calls must keep this order,
 * since they all advance one shared read position. A failure comes back as nullptr, with its text
 * in `error`.
 */
#include "gif_import.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace pixraw {

namespace {

// The read position giflib's callback shares through UserData. `at` stays at or below file.size(),
// so the subtraction in read_bytes cannot wrap.
struct Reading {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

int read_bytes(GifFileType* gif, GifByteType* to, int wanted)
{
    auto* reading = static_cast<Reading*>(gif->UserData);
    // Near the end this gives less than was asked: with 3 bytes left and 255 wanted it copies 3,
    // and the next call returns 0. giflib takes a short count as a read error.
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

// GifErrorString returns null for a code it does not know, and a std::string must not be built
// from null.
std::string reason(int code)
{
    const char* words = GifErrorString(code);
    return words != nullptr ? words : "giflib cannot read it";
}

// The rows of an interlaced picture come in four passes: every 8th row from row 0, every
// 8th from 4, every 4th from 2, every 2nd from 1.
bool read_rows(GifFileType* gif, SDL_Surface& surface)
{
    const int height = surface.h;
    auto* pixels = static_cast<std::uint8_t*>(surface.pixels);
    // Rows lie `pitch` bytes apart, which can exceed the width. Widening y first keeps the product
    // from overflowing int.
    const auto row = [&](int y) { return pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch; };
    if (gif->Image.Interlace) {
        constexpr std::array<int, 4> first = {0, 4, 2, 1};
        constexpr std::array<int, 4> step = {8, 8, 4, 2};
        // giflib hands lines over in file order, so each goes to its real row here: a height of 10
        // fills 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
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
    // A null block marks the extension's end. Stopping sooner would leave the next record read in
    // the middle of this data.
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// The picture whose descriptor record has just been read.
SDL_Surface* read_picture(const SdlImage& sdl, GifFileType* gif, std::string& error)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        error = reason(gif->Error);
        return nullptr;
    }
    // The picture's own table wins over the global one; both belong to `gif`.
    const ColorMapObject* colours = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    if (colours == nullptr || gif->Image.Width < 1 || gif->Image.Height < 1) {
        error = "its picture has no palette, or no pixels";
        return nullptr;
    }
    SDL_Surface* surface = sdl.create_surface(0, gif->Image.Width, gif->Image.Height, 8, SDL_PIXELFORMAT_INDEX8);
    if (surface == nullptr) {
        error = "Out of memory";
        return nullptr;
    }
    for (int i = 0; i < colours->ColorCount && i < surface->format->palette->ncolors; ++i) {
        const GifColorType& c = colours->Colors[i];
        surface->format->palette->colors[i] = {c.Red, c.Green, c.Blue, 0xFF};
    }
    if (!read_rows(gif, *surface)) {
        error = reason(gif->Error);
        // The surface is owned here until it is returned, so a partly filled one must be freed.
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
            error = reason(gif->Error);
            return nullptr;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            error = "it holds no picture";
            return nullptr;
        }
        if (record == IMAGE_DESC_RECORD_TYPE)
            return read_picture(sdl, gif, error);
        if (record == EXTENSION_RECORD_TYPE && !skip_extension(gif)) {
            error = reason(gif->Error);
            return nullptr;
        }
    }
}

}  // namespace

SDL_Surface* decode_gif(const SdlImage& sdl, std::span<const std::uint8_t> file, std::string& error)
{
    // Declared before `gif` so that it outlives the handle that points to it.
    Reading reading{file};
    int code = 0;
    const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reading, read_bytes, &code));
    if (!gif) {
        error = reason(code);
        return nullptr;
    }
    return first_picture(sdl, gif.get(), error);
}

}  // namespace pixraw
