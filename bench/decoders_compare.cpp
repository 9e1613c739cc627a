// Decodes one picture with one of the libraries pixraw could read its formats with, once, and
// says what it got: to measure them side by side with hyperfine and /usr/bin/time, and to see
// which of them keep an indexed picture's palette. Built by hand (Debian: libsdl2-image-dev,
// libgif-dev, libstb-dev):
//   g++ -O2 -std=c++20 bench/decoders_compare.cpp -o decoders_compare \
//       $(pkg-config --cflags --libs SDL2_image) -lgif -lm
//   decoders_compare sdl2_image|giflib|stb_image <picture>
// libvips is measured through its own program: vips avg <picture>.
#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Typed by the name's ending: a TGA has no magic to be found by.
int with_sdl2_image(const std::vector<unsigned char>& bytes, const std::string& name)
{
    SDL_RWops* from = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = IMG_LoadTyped_RW(from, 1, name.substr(name.rfind('.') + 1).c_str());
    if (surface == nullptr) {
        std::fprintf(stderr, "SDL2_image: %s\n", IMG_GetError());
        return 1;
    }
    std::printf("SDL2_image: %d x %d, %s, %d palette entries\n", surface->w, surface->h,
                SDL_GetPixelFormatName(surface->format->format),
                surface->format->palette != nullptr ? surface->format->palette->ncolors : 0);
    SDL_FreeSurface(surface);
    return 0;
}

struct Reading {
    const std::vector<unsigned char>* bytes;
    std::size_t at;
};

int read_gif(GifFileType* gif, GifByteType* to, int wanted)
{
    auto* reading = static_cast<Reading*>(gif->UserData);
    const std::size_t count = std::min(static_cast<std::size_t>(wanted), reading->bytes->size() - reading->at);
    std::memcpy(to, reading->bytes->data() + reading->at, count);
    reading->at += count;
    return static_cast<int>(count);
}

int with_giflib(const std::vector<unsigned char>& bytes)
{
    Reading reading{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reading, read_gif, &error);
    if (gif == nullptr || DGifSlurp(gif) == GIF_ERROR || gif->ImageCount < 1) {
        std::fprintf(stderr, "giflib: %s\n", GifErrorString(gif != nullptr ? gif->Error : error));
        return 1;
    }
    const ColorMapObject* colours = gif->SavedImages[0].ImageDesc.ColorMap != nullptr
                                        ? gif->SavedImages[0].ImageDesc.ColorMap
                                        : gif->SColorMap;
    std::printf("giflib: %d x %d, indices, %d palette entries\n", gif->SavedImages[0].ImageDesc.Width,
                gif->SavedImages[0].ImageDesc.Height, colours != nullptr ? colours->ColorCount : 0);
    DGifCloseFile(gif, &error);
    return 0;
}

int with_stb_image(const std::vector<unsigned char>& bytes)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 0);
    if (pixels == nullptr) {
        std::fprintf(stderr, "stb_image: %s\n", stbi_failure_reason());
        return 1;
    }
    std::printf("stb_image: %d x %d, %d channels, no palette\n", width, height, channels);
    stbi_image_free(pixels);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: decoders_compare sdl2_image|giflib|stb_image <picture>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string library = argv[1];
    if (library == "sdl2_image")
        return with_sdl2_image(bytes, argv[2]);
    if (library == "giflib")
        return with_giflib(bytes);
    if (library == "stb_image")
        return with_stb_image(bytes);
    std::fprintf(stderr, "no library %s\n", argv[1]);
    return 2;
}
