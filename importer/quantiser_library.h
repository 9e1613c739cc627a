// libimagequant, loaded when the first picture whose colours must be reduced comes: pictures
// that keep their colours (an indexed PNG, one of 256 colours or fewer) never load it, nor
// the OpenMP runtime (libgomp) that it brings.
#pragma once

#include <libimagequant.h>

#include <string>

namespace pixraw {

struct Quantiser {
    decltype(&liq_attr_create_with_allocator) attr_create_with_allocator;
    decltype(&liq_attr_destroy) attr_destroy;
    decltype(&liq_attr_set_progress_callback) attr_set_progress_callback;
    decltype(&liq_set_max_colors) set_max_colors;
    decltype(&liq_set_speed) set_speed;
    decltype(&liq_image_create_rgba) image_create_rgba;
    decltype(&liq_image_add_fixed_color) image_add_fixed_color;
    decltype(&liq_image_quantize) image_quantize;
    decltype(&liq_image_destroy) image_destroy;
    decltype(&liq_histogram_create) histogram_create;
    decltype(&liq_histogram_add_image) histogram_add_image;
    decltype(&liq_histogram_add_fixed_color) histogram_add_fixed_color;
    decltype(&liq_histogram_quantize) histogram_quantize;
    decltype(&liq_histogram_destroy) histogram_destroy;
    decltype(&liq_result_set_progress_callback) result_set_progress_callback;
    decltype(&liq_set_dithering_level) set_dithering_level;
    decltype(&liq_get_palette) get_palette;
    decltype(&liq_write_remapped_image_rows) write_remapped_image_rows;
    decltype(&liq_result_destroy) result_destroy;
    void (*set_num_threads)(int);  // OpenMP's omp_set_num_threads, in the libgomp it links
};

// The functions, or nothing and the loader's reason in `error`. Loaded once.
const Quantiser* quantiser(std::string& error);

// The functions, once quantiser() has loaded them.
const Quantiser& loaded_quantiser();

}  // namespace pixraw
