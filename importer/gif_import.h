// A GIF's first picture, decoded with giflib: SDL2_image's own GIF decoder writes past its
// buffers on some hostile data, while giflib checks its codes.
#pragma once

#include "sdl_image_library.h"

#include <cstdint>
#include <span>
#include <string>

namespace pixraw {

// The first picture of `file` as an 8-bit indexed surface, of the size its descriptor gives
// (checked against pixraw's limits beforehand), with its colour table as the surface's
// palette; nullptr and the reason in `error` when giflib refuses it.
SDL_Surface* decode_gif(const SdlImage& sdl, std::span<const std::uint8_t> file, std::string& error);

}  // namespace pixraw
