// Reads a picture in the formats that paint programs and the web save (GIF, BMP, PCX, TGA,
// JPEG, QOI, and Deluxe Paint's ILBM and PBM) into what pixraw works from, as import_png()
// reads a PNG, with SDL2_image's decoders (a GIF's with giflib, a PBM's with pbm_import.h).
// An indexed picture keeps its palette and indices.
//
// The format is told by the first bytes, never by the file's name. Its header is read and
// checked against pixraw's limits before anything is allocated for the picture, and the file
// is read no further than a picture of the size it claims can need.
#pragma once

#include "image_header.h"
#include "png_import.h"
#include "refusal.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace pixraw {

// What pixraw says of a file that is none of the pictures it reads.
inline constexpr const char* not_a_picture =
    "it is not a picture pixraw reads: give a PNG, GIF, BMP, PCX, TGA, JPEG, QOI or ILBM picture";

// The picture that `in` reads from its first byte, in any format pixraw reads: a PNG through
// import_png(), any other through import_image(). `name` names it in a refusal; a file of no
// known format is refused with `unknown` after its name.
pixhdr::Refusable<Source> import_picture(std::FILE* in, const std::string& name,
                                         const std::string& unknown = not_a_picture);

// The same for a picture that is not a PNG.
pixhdr::Refusable<Source> import_image(std::FILE* in, const std::string& name,
                                       const std::string& unknown = not_a_picture);

// `file`, whole, decoded as a picture in `format` (the fuzz targets' way in).
pixhdr::Refusable<Source> decode_image(ImageFormat format, std::span<const std::uint8_t> file,
                                       const std::string& name);

}  // namespace pixraw
