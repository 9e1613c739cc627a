// SDL2_image and the parts of SDL2 that pixraw's decoding uses, loaded when the first picture
// that is not a PNG comes: SDL2 brings in the display, sound and input libraries it was built
// with, which take a PNG's conversion three times as long to start as the rest of it.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <span>
#include <string>

namespace pixraw {

struct SdlImage {
    decltype(&IMG_LoadBMP_RW) load_bmp;
    decltype(&IMG_LoadPCX_RW) load_pcx;
    decltype(&IMG_LoadTGA_RW) load_tga;
    decltype(&IMG_LoadJPG_RW) load_jpg;
    decltype(&IMG_LoadQOI_RW) load_qoi;
    decltype(&IMG_LoadLBM_RW) load_lbm;
    decltype(&SDL_RWFromConstMem) rw_from_const_mem;
    decltype(&SDL_RWclose) rw_close;
    decltype(&SDL_FreeSurface) free_surface;
    decltype(&SDL_CreateRGBSurfaceWithFormat) create_surface;
    decltype(&SDL_ConvertPixels) convert_pixels;
    decltype(&SDL_GetError) get_error;
    decltype(&SDL_ClearError) clear_error;
};

// The functions, or nothing and the loader's reason in `error`. Loaded once; the fuzz build
// links them instead, so that the fuzzer reaches the decoders it compiled in.
const SdlImage* sdl_image(std::string& error);

// What `load` (one of SdlImage's decoders) makes of `file`; nullptr when it makes nothing, and
// the reason in our words in `error`, as a sentence that follows "<name>: ".
SDL_Surface* load_from_memory(const SdlImage& sdl, SDL_Surface* (*load)(SDL_RWops*), std::span<const std::uint8_t> file,
                              std::string& error);

// A surface of `width` x `height` pixels in `format` for a decoder of ours to fill; nullptr
// when there is no memory for it, and the refusal that says so in `error`.
SDL_Surface* new_surface(const SdlImage& sdl, int width, int height, std::uint32_t format, std::string& error);

}  // namespace pixraw
