// Reads a picture in any format of the table (picture_formats.h) into what pixraw works from:
// a PNG through libpng as a stream (png_import.h), any other read into memory and decoded by
// its format's decoder. An indexed picture keeps its palette and indices.
//
// The file is read once from its start, so that a pipe serves. Its header is read and checked
// against pixraw's limits before anything is allocated for the picture, and the file is read no
// further than a picture of the size it claims can need.
#pragma once

#include "picture_formats.h"
#include "pictures.h"
#include "refusal.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pixraw {

// What pixraw says of a file that is none of the pictures it reads.
std::string not_a_picture();

// The picture in `format` whose first bytes `first` are (read from `in` already: at least
// format_bytes of them, or the whole file) and whose rest `in` reads. `name` names it in a
// refusal.
pixhdr::Refusable<Source> import_image(const PictureFormat& format, std::vector<std::uint8_t> first, std::FILE* in,
                                       const std::string& name);

// The picture that `in` reads from its first byte, in whatever format it is; a file of no
// format pixraw reads is refused with not_a_picture().
pixhdr::Refusable<Source> import_picture(std::FILE* in, const std::string& name);

// `file`, whole, decoded as a picture in `format` (the fuzz targets' way in).
pixhdr::Refusable<Source> decode_image(const PictureFormat& format, Bytes file, const std::string& name);

}  // namespace pixraw
