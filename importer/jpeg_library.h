// libjpeg (libjpeg-turbo), which pixraw decodes JPEGs with, loaded when the first JPEG comes,
// as SDL2_image is (sdl_image_library.h): a PNG's conversion does not load it.
#pragma once

#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
// The codes of libjpeg's messages, after jpeglib.h.
#include <jerror.h>

#include <string>

namespace pixraw {

struct Libjpeg {
    decltype(&jpeg_std_error) std_error;
    decltype(&jpeg_CreateDecompress) create_decompress;
    decltype(&jpeg_mem_src) mem_src;
    decltype(&jpeg_read_header) read_header;
    decltype(&jpeg_start_decompress) start_decompress;
    decltype(&jpeg_read_scanlines) read_scanlines;
    decltype(&jpeg_finish_decompress) finish_decompress;
    decltype(&jpeg_destroy_decompress) destroy_decompress;
};

// The functions, or nothing and the loader's reason in `error`. Loaded once; the fuzz build
// links them instead.
const Libjpeg* libjpeg(std::string& error);

}  // namespace pixraw
