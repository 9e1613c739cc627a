// The formats other than PNG that pixraw reads, told apart by their first bytes, and what
// their headers say: checked before the picture is decoded, so that a size beyond pixraw's
// limits is refused before anything is allocated for it, and the file is read no further
// than a picture of its size can need.
#pragma once

#include "png_import.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace pixraw {

enum class ImageFormat { gif, bmp, pcx, tga, jpeg, qoi, ilbm };

// What pixraw reads, in a refusal's words.
inline constexpr const char* formats_read = "a PNG, GIF, BMP, PCX, TGA, JPEG, QOI or ILBM picture";

// How many first bytes tell the formats apart: a TGA has no magic, and is told by the 18
// bytes of its header making sense.
inline constexpr std::size_t format_bytes = 18;

// The format whose first bytes `start` holds; nothing for anything else (a PNG included).
std::optional<ImageFormat> image_format_of(std::span<const std::uint8_t> start);

const char* format_name(ImageFormat format);

struct ClaimedSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size the header claims, from as many first bytes of the file as have been read;
// nothing when they end before the header says it (a GIF's or a JPEG's can come after
// extensions of any length).
std::optional<ClaimedSize> claimed_size(ImageFormat format, std::span<const std::uint8_t> start);

// The most bytes of a file in `format` that a picture of `pixels` pixels can need, however
// it is compressed, with room for its palette and metadata: the file is read no further.
std::size_t most_file_bytes(ImageFormat format, std::uint64_t pixels);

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
    bool cmyk = false;        // a JPEG in CMYK, which the decoder passes on as it is
    bool cmyk_inverted = false;  // Adobe's CMYK, stored inverted
    // A PBM: a byte a pixel, which pixraw decodes itself (SDL2_image's ILBM decoder reads PBM
    // rows only 16 pixels at a time), from its BODY chunk here.
    bool packed = false;
    std::size_t pixels_at = 0;
    std::size_t pixels_bytes = 0;
    bool compressed = false;  // ByteRun1
};

// The facts of a whole file in `format` (as far as it was read), or why it is refused, as a
// sentence that follows "<name>: ".
std::variant<ImageFacts, std::string> image_facts(ImageFormat format, std::span<const std::uint8_t> file);

}  // namespace pixraw
