// The picture formats pixraw reads, one entry each in one table: its name, how its first bytes
// are recognised, how the size its header claims is read, the most bytes of file a picture of
// that size can need (all that is ever read, and so the worst it allocates before decoding),
// what the whole file says beyond its pixels, and its decoder. Each format's entry, header
// facts and decoding live in a file of its own in formats/. Every list of the formats in
// pixraw's and pixview's words is made from this table.
//
// A format is told by its first bytes, never by the file's name. Its header is read and
// checked against pixraw's limits before anything is allocated for the picture.
#pragma once

#include "pictures.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pixraw {

struct SdlImage;
}  // namespace pixraw
struct SDL_Surface;  // SDL's, which the decoders make (sdl_image_library.h)

namespace pixraw {

using Bytes = std::span<const std::uint8_t>;

// How many first bytes tell every format apart: a TGA has no magic, and is told by the 18
// bytes of its header making sense.
inline constexpr std::size_t format_bytes = 18;

struct ClaimedSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What the whole file says beyond its pixels, where the decoder does not tell it or tells it
// otherwise than the file.
struct ImageFacts {
    ClaimedSize size;
    int hordpi = 72;
    int verdpi = 72;
    std::size_t decoded_bytes = 0;  // the part of the file that the decoder is given
    // An indexed picture's palette as the file holds it, where the decoder's differs (a
    // GIF's colour table, which the decoder pads to 256; a PCX's; an ILBM's CMAP).
    std::optional<std::vector<Colour>> palette;
    std::vector<std::uint8_t> palette_alpha;  // each entry's opacity, where the file gives it
    int stencil_plane = -1;   // an ILBM's mask plane, which the decoder puts in this index bit
    bool grey = false;        // indices that are grey levels: the file has no palette
    bool has_alpha = true;    // false: a fourth byte that the file says is not opacity
    bool cmyk = false;        // a JPEG in CMYK, four bytes a pixel
    bool cmyk_inverted = false;  // Adobe's CMYK, stored inverted
    // Where the format's own decoder finds the pixels (a PBM's BODY chunk).
    bool packed = false;
    std::size_t pixels_at = 0;
    std::size_t pixels_bytes = 0;
    bool compressed = false;  // ByteRun1
};

// Why a file is refused, as a sentence that follows "<name>: ".
using Facts = std::variant<ImageFacts, std::string>;

// A decoder: the picture of `file` (whose facts are `facts`) as a surface, 8-bit indexed or of
// any pixel format SDL converts (four bytes a pixel for CMYK); nullptr when it cannot be
// decoded, and the reason in `error`, in our words, as a sentence that follows "<name>: ".
using Decoder = SDL_Surface* (*)(const SdlImage& sdl, Bytes file, const ImageFacts& facts, std::string& error);

struct PictureFormat {
    std::string_view name;             // "GIF", in refusals too
    bool (*recognises)(Bytes first);   // from its first format_bytes bytes, or all there are
    bool holds_indexed;                // may hold an indexed picture, and so serve as a palette
    // The rest is for the formats read whole into memory; a PNG (the first entry) is read as a
    // stream by libpng, which checks its own header (png_import.h).
    // The size its header claims, from as many first bytes as have been read; nothing when
    // they end before the header says it (a GIF's or a JPEG's can come after extensions of any
    // length).
    std::optional<ClaimedSize> (*claimed_size)(Bytes start);
    // The most bytes a pixel can take in the file, coded as badly as the format allows, and
    // room for its palette and metadata.
    std::uint64_t most_bytes_a_pixel;
    std::size_t most_metadata_bytes;
    Facts (*facts)(Bytes file);  // the facts of the whole file (as far as it was read)
    Decoder decode;
};

// The format whose first bytes `first` holds, or nullptr.
const PictureFormat* format_of(Bytes first);

// The format called `name` ("PCX"), or nullptr.
const PictureFormat* format_named(std::string_view name);

// The most bytes of a file in `format` that a picture of `pixels` pixels can need: the file
// is read no further.
std::size_t most_file_bytes(const PictureFormat& format, std::uint64_t pixels);

// Why a picture of `size` is not converted: a side of 0, a side larger than an HSI Raw file
// holds, or more than most_pixels; in words that follow "<name>: ", the same for every format.
std::optional<std::string> beyond_limits(ClaimedSize size);

// The formats' names as a list in words, "PNG, GIF, BMP, PCX, TGA, JPEG, QOI or ILBM"; with
// `indexed_only`, those that can hold an indexed picture.
std::string format_names(bool indexed_only = false);

}  // namespace pixraw
