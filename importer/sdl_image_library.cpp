#include "sdl_image_library.h"

#include "format_support.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>

namespace pixraw {

namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION

bool load(SdlImage& library, std::string& /*error*/)
{
    library = {IMG_LoadBMP_RW, IMG_LoadPCX_RW, IMG_LoadTGA_RW, IMG_LoadJPG_RW, IMG_LoadQOI_RW, IMG_LoadLBM_RW,
               SDL_RWFromConstMem, SDL_RWclose, SDL_FreeSurface, SDL_CreateRGBSurfaceWithFormat, SDL_ConvertPixels,
               SDL_GetError, SDL_ClearError};
    return true;
}

#else

template <typename Function>
bool find(void* handle, const char* name, Function& function, std::string& error)
{
    // dlsym gives an object pointer; POSIX promises it converts to the function's.
    function = reinterpret_cast<Function>(dlsym(handle, name));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    if (function == nullptr)
        error = std::string(name) + " is not in SDL2_image or SDL2";
    return function != nullptr;
}

// The library SDL2_image's -dev package links, and through it SDL2; dlsym looks in both. It
// stays loaded until the program ends.
bool load(SdlImage& library, std::string& error)
{
    void* handle = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "libSDL2_image-2.0.so.0 cannot be loaded";
        return false;
    }
    return find(handle, "IMG_LoadBMP_RW", library.load_bmp, error) &&
           find(handle, "IMG_LoadPCX_RW", library.load_pcx, error) &&
           find(handle, "IMG_LoadTGA_RW", library.load_tga, error) &&
           find(handle, "IMG_LoadJPG_RW", library.load_jpg, error) &&
           find(handle, "IMG_LoadQOI_RW", library.load_qoi, error) &&
           find(handle, "IMG_LoadLBM_RW", library.load_lbm, error) &&
           find(handle, "SDL_RWFromConstMem", library.rw_from_const_mem, error) &&
           find(handle, "SDL_RWclose", library.rw_close, error) &&
           find(handle, "SDL_FreeSurface", library.free_surface, error) &&
           find(handle, "SDL_CreateRGBSurfaceWithFormat", library.create_surface, error) &&
           find(handle, "SDL_ConvertPixels", library.convert_pixels, error) &&
           find(handle, "SDL_GetError", library.get_error, error) &&
           find(handle, "SDL_ClearError", library.clear_error, error);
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
    static SdlImage library{};
    static bool loaded = false;
    static std::string reason;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(library, reason); });
    error = reason;
    return loaded ? &library : nullptr;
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

}  // namespace pixraw
