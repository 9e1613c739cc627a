// A PBM's pixels (Deluxe Paint's IFF of a byte a pixel, which GrafX2 writes too), decoded
// here: SDL2_image's ILBM decoder reads PBM rows as if they were padded to 16 pixels, where
// they are padded to an even number of bytes.
#pragma once

#include "image_header.h"
#include "sdl_image_library.h"

#include <cstdint>
#include <span>
#include <string>

namespace pixraw {

// The pixels of the PBM `file` whose facts (size, BODY chunk, compression) are `facts`, as an
// 8-bit indexed surface; nullptr and the reason in `error` when its BODY is not whole.
SDL_Surface* decode_pbm(const SdlImage& sdl, std::span<const std::uint8_t> file, const ImageFacts& facts,
                        std::string& error);

}  // namespace pixraw
