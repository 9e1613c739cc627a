#include "sdl_image_library.h"

#include "format_support.h"
#include "shared_library.h"


#include <algorithm>
#include <cctype>
#include <string_view>

namespace pixraw {

namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION

bool load(SdlImage& library, std::string& /*error*/)
{
    // Positional, so the order must match SdlImage's fields: the six loaders share one type, and
    // swapping two would still compile.
    library = {IMG_LoadBMP_RW, IMG_LoadPCX_RW, IMG_LoadTGA_RW, IMG_LoadJPG_RW, IMG_LoadQOI_RW, IMG_LoadLBM_RW,
               SDL_RWFromConstMem, SDL_RWclose, SDL_FreeSurface, SDL_CreateRGBSurfaceWithFormat, SDL_ConvertPixels,
               SDL_GetError, SDL_ClearError};
    return true;
}

#else

// The library SDL2_image's -dev package links, and through it SDL2; dlsym looks in both. It
// stays loaded until the program ends.
bool load(SdlImage& library, std::string& error)
{
    void* handle = open_library("libSDL2_image-2.0.so.0", error);
    if (handle == nullptr)
        return false;
    const auto find = [&](const char* name, auto& function) {
        return find_function(handle, name, "SDL2_image or SDL2", function, error);
    };
    return find("IMG_LoadBMP_RW", library.load_bmp) &&
           find("IMG_LoadPCX_RW", library.load_pcx) &&
           find("IMG_LoadTGA_RW", library.load_tga) &&
           find("IMG_LoadJPG_RW", library.load_jpg) &&
           find("IMG_LoadQOI_RW", library.load_qoi) &&
           find("IMG_LoadLBM_RW", library.load_lbm) &&
           find("SDL_RWFromConstMem", library.rw_from_const_mem) &&
           find("SDL_RWclose", library.rw_close) &&
           find("SDL_FreeSurface", library.free_surface) &&
           find("SDL_CreateRGBSurfaceWithFormat", library.create_surface) &&
           find("SDL_ConvertPixels", library.convert_pixels) &&
           find("SDL_GetError", library.get_error) &&
           find("SDL_ClearError", library.clear_error);
}

#endif

// What SDL2_image's decoders say, in our words. Each picture's header has been checked
// before, so that what is left is mostly data that ends early; anything else is named as
// damage the decoder found.
std::string reason_for(std::string said)
{
    std::transform(said.begin(), said.end(), said.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto says = [&said](std::string_view words) { return said.find(words) != std::string::npos; };
    if (says("memory"))
        return format_support::no_memory_to_read();
    // "Error reading from datastream", "Error reading TGA data", "error reading BODY chunk",
    // "Premature end of data"
    if (says("read") || says("premature") || says("eof"))
        return format_support::ends_early();
    if (says("out of bounds"))  // a PCX's
        return format_support::damaged("its runs go past its last pixel");
    if (says("biclrused"))  // a BMP's
        return format_support::damaged("its header gives more palette colours than its pixels can use");
    return format_support::damaged("it cannot be decoded");
}

}  // namespace

const SdlImage* sdl_image(std::string& error)
{
    return loaded_once<SdlImage, load>(error);
}

SDL_Surface* load_from_memory(const SdlImage& sdl, SDL_Surface* (*load)(SDL_RWops*), std::span<const std::uint8_t> file,
                              std::string& error)
{
    SDL_RWops* from = sdl.rw_from_const_mem(file.data(), static_cast<int>(file.size()));
    if (from == nullptr) {
        error = format_support::no_memory_to_read();
        return nullptr;
    }
    SDL_Surface* surface = load(from);
    static_cast<void>(sdl.rw_close(from));
    if (surface == nullptr)
        error = reason_for(sdl.get_error());
    return surface;
}

SDL_Surface* new_surface(const SdlImage& sdl, int width, int height, std::uint32_t format, std::string& error)
{
    SDL_Surface* surface = sdl.create_surface(0, width, height, static_cast<int>(SDL_BITSPERPIXEL(format)), format);
    if (surface == nullptr)
        error = format_support::no_memory_to_read();
    return surface;
}

}  // namespace pixraw
