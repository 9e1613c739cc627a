#include "image_import.h"

#include "files.h"
#include "format_support.h"
#include "png_import.h"
#include "sdl_image_library.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// SDL2_image's decoders need no display: SDL_Init is never called, and SDL's surfaces and
// pixel conversions work without it. The library is loaded only for a picture that needs it
// (sdl_image_library.h).

namespace pixraw {

namespace {

using Imported = pixhdr::Refusable<Source>;

// What is read first: enough for every header, and for the extensions that usually come
// before a GIF's or a JPEG's size.
constexpr std::size_t head_bytes = std::size_t{64} << 10;

pixhdr::Refusal refused(const std::string& name, const std::string& reason)
{
    return {pixhdr::ExitStatus::cannot_convert, name + ": " + reason};
}

struct SurfaceFree {
    const SdlImage* sdl = nullptr;
    void operator()(SDL_Surface* surface) const { sdl->free_surface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

const std::uint8_t* row_of(const SDL_Surface& surface, int y)
{
    return static_cast<const std::uint8_t*>(surface.pixels) + static_cast<std::ptrdiff_t>(y) * surface.pitch;
}

// An indexed picture keeps the palette the file holds and its indices; its RGBA pixels come
// from the palette and the opacity the file gives each entry (a GIF's transparent index, a
// TGA's colour map, an ILBM's transparent colour) or each pixel (an ILBM's mask plane).
std::optional<std::string> take_indexed(const SDL_Surface& surface, const ImageFacts& facts, Source& source)
{
    Indexed indexed;
    if (facts.palette) {
        indexed.palette = *facts.palette;
    } else {
        const SDL_Palette& palette = *surface.format->palette;
        for (int i = 0; i < palette.ncolors; ++i)
            indexed.palette.push_back({palette.colors[i].r, palette.colors[i].g, palette.colors[i].b});
    }
    const std::size_t count = indexed.palette.size();
    const auto width = static_cast<std::size_t>(source.width);
    indexed.indices.reserve(width * static_cast<std::size_t>(source.height));
    source.rgba.reserve(width * static_cast<std::size_t>(source.height) * 4);
    const unsigned stencil = facts.stencil_plane >= 0 ? 1U << facts.stencil_plane : 0U;
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* row = row_of(surface, y);
        for (std::size_t x = 0; x < width; ++x) {
            const auto index = static_cast<std::uint8_t>(row[x] & ~stencil);
            if (index >= count)
                return "a pixel has colour index " + std::to_string(index) + ", past its palette of " +
                       std::to_string(count) + " colours: export it again";
            std::uint8_t opacity = index < facts.palette_alpha.size() ? facts.palette_alpha[index] : 0xFF;
            if (stencil != 0 && (row[x] & stencil) == 0)
                opacity = 0;
            const Colour colour = indexed.palette[index];
            source.rgba.insert(source.rgba.end(), {colour[0], colour[1], colour[2], opacity});
            source.has_transparency = source.has_transparency || opacity != 0xFF;
            indexed.indices.push_back(index);
        }
    }
    source.indexed = std::move(indexed);
    return std::nullopt;
}

// CMYK as libjpeg gives it, four bytes a pixel: Adobe's inverted (0 is full ink) or plain.
void take_cmyk(const SDL_Surface& surface, bool inverted, Source& source)
{
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* row = row_of(surface, y);
        for (int x = 0; x < source.width; ++x) {
            const std::uint8_t* ink = row + static_cast<std::ptrdiff_t>(x) * 4;
            const auto channel = [&](int i) {
                const unsigned c = inverted ? ink[i] : 255U - ink[i];
                const unsigned k = inverted ? ink[3] : 255U - ink[3];
                return static_cast<std::uint8_t>((c * k + 127) / 255);
            };
            source.rgba.insert(source.rgba.end(), {channel(0), channel(1), channel(2), 0xFF});
        }
    }
}

std::optional<std::string> take_colours(const SdlImage& sdl, const SDL_Surface& surface, const ImageFacts& facts,
                                        Source& source)
{
    const auto width = static_cast<std::size_t>(source.width);
    source.rgba.resize(width * static_cast<std::size_t>(source.height) * 4);
    if (facts.cmyk) {
        source.rgba.clear();
        take_cmyk(surface, facts.cmyk_inverted, source);
    } else if (facts.grey) {  // the decoder's indices are grey levels
        for (int y = 0; y < source.height; ++y) {
            const std::uint8_t* row = row_of(surface, y);
            for (std::size_t x = 0; x < width; ++x) {
                std::uint8_t* pixel = source.rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
                pixel[0] = pixel[1] = pixel[2] = row[x];
                pixel[3] = 0xFF;
            }
        }
    } else {
        for (int y = 0; y < source.height; ++y)
            if (sdl.convert_pixels(source.width, 1, surface.format->format, row_of(surface, y), surface.pitch,
                                  SDL_PIXELFORMAT_RGBA32, source.rgba.data() + static_cast<std::size_t>(y) * width * 4,
                                  source.width * 4) != 0)
                return format_support::damaged("its pixels cannot be converted to colours");
    }
    for (std::size_t i = 3; i < source.rgba.size(); i += 4) {
        if (!facts.has_alpha)
            source.rgba[i] = 0xFF;
        source.has_transparency = source.has_transparency || source.rgba[i] != 0xFF;
    }
    return std::nullopt;
}

// The rest of the file, after its first bytes `bytes`: its first bytes tell, mostly, the size,
// which is checked before the rest is read, and then no more than a picture of that size can
// need.
pixhdr::Refusable<std::vector<std::uint8_t>> read_image_file(const PictureFormat& format, std::vector<std::uint8_t> bytes,
                                                             std::FILE* in, const std::string& name)
{
    const auto cannot_read = [&name] {
        return pixhdr::Refusal{pixhdr::ExitStatus::cannot_open, "cannot read " + name + ": " + std::strerror(errno)};
    };
    if (!pixhdr::read_up_to(in, bytes, head_bytes))
        return cannot_read();
    std::optional<ClaimedSize> size = format.claimed_size(bytes);
    if (size)
        if (const auto reason = beyond_limits(*size))
            return refused(name, *reason);
    const std::uint64_t pixels = size ? std::uint64_t{size->width} * size->height : most_pixels;
    if (!pixhdr::read_up_to(in, bytes, std::max(head_bytes, most_file_bytes(format, pixels))))
        return cannot_read();
    if (!size) {
        size = format.claimed_size(bytes);
        if (size)
            if (const auto reason = beyond_limits(*size))
                return refused(name, *reason);
    }
    return bytes;
}

// A picture as the decoder gives it, with what the file says beyond it.
struct Decoded {
    const SdlImage* sdl = nullptr;
    Surface surface;
    ImageFacts facts;
};

pixhdr::Refusable<Decoded> decoded(const PictureFormat& format, Bytes file, const std::string& name)
{
    if (format_of(file) != &format)
        return refused(name, "it is not a " + std::string(format.name) + " picture");
    if (const auto size = format.claimed_size(file))
        if (const auto reason = beyond_limits(*size))
            return refused(name, *reason);
    auto checked = format.facts(file);
    if (const auto* reason = std::get_if<std::string>(&checked))
        return refused(name, *reason);
    std::string error;
    const SdlImage* sdl = sdl_image(error);
    if (sdl == nullptr)
        return refused(name, "it is a " + std::string(format.name) +
                                 ", and SDL2_image, which pixraw reads it with, cannot be loaded (" + error + ")");
    Decoded result{sdl, Surface(nullptr, SurfaceFree{sdl}), std::move(std::get<ImageFacts>(checked))};
    const ImageFacts& facts = result.facts;
    if (const auto reason = beyond_limits(facts.size))
        return refused(name, *reason);

    sdl->clear_error();
    result.surface.reset(format.decode(*sdl, file, facts, error));
    if (!result.surface)
        return refused(name, error.empty() ? format_support::damaged("it cannot be decoded") : error);
    // An ILBM's rows are decoded whole to a multiple of 16 pixels; the rest is padding.
    const SDL_Surface& surface = *result.surface;
    if (surface.h != static_cast<int>(facts.size.height) || surface.w < static_cast<int>(facts.size.width))
        return refused(name, "it is damaged (it decodes to " + std::to_string(surface.w) + " x " +
                                 std::to_string(surface.h) + " pixels, not the size its header says): export it again");
    return result;
}

Imported converted(const Decoded& picture, const std::string& name)
{
    const ImageFacts& facts = picture.facts;
    const SDL_Surface& surface = *picture.surface;
    Source source;
    source.width = static_cast<int>(facts.size.width);
    source.height = static_cast<int>(facts.size.height);
    source.hordpi = facts.hordpi;
    source.verdpi = facts.verdpi;
    const bool indexed = surface.format->palette != nullptr && !facts.grey;
    const auto reason =
        indexed ? take_indexed(surface, facts, source) : take_colours(*picture.sdl, surface, facts, source);
    if (reason)
        return refused(name, *reason);
    return source;
}

}  // namespace

std::string not_a_picture()
{
    return "it is not a picture pixraw reads: give a " + format_names() + " picture";
}

// cppcheck-suppress unusedFunction ; the fuzz targets' way in
pixhdr::Refusable<Source> decode_image(const PictureFormat& format, Bytes file, const std::string& name)
{
    if (format.decode == nullptr)
        return import_png(file, nullptr, name);
    const pixhdr::Refusable<Decoded> picture = decoded(format, file, name);
    if (!picture)
        return picture.refusal();
    return converted(*picture, name);
}

pixhdr::Refusable<Source> import_image(const PictureFormat& format, std::vector<std::uint8_t> first, std::FILE* in,
                                       const std::string& name)
{
    if (format.decode == nullptr)  // a PNG, read as a stream
        return import_png(first, in, name);
    pixhdr::Refusable<std::vector<std::uint8_t>> bytes = read_image_file(format, std::move(first), in, name);
    if (!bytes)
        return bytes.refusal();
    const pixhdr::Refusable<Decoded> picture = decoded(format, *bytes, name);
    std::vector<std::uint8_t>().swap(*bytes);  // the file is not needed once it is decoded
    if (!picture)
        return picture.refusal();
    return converted(*picture, name);
}

pixhdr::Refusable<Source> import_picture(std::FILE* in, const std::string& name)
{
    std::vector<std::uint8_t> first;
    if (!pixhdr::read_up_to(in, first, format_bytes))
        return pixhdr::Refusal{pixhdr::ExitStatus::cannot_open, "cannot read " + name + ": " + std::strerror(errno)};
    const PictureFormat* format = format_of(first);
    if (format == nullptr)
        return refused(name, not_a_picture());
    return import_image(*format, std::move(first), in, name);
}

}  // namespace pixraw
