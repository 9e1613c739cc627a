/*
 * Finds libimagequant's functions at run time and keeps them in one table for the whole process.
 * The first call of quantiser() loads the library and fills the table; later calls repeat that
 * outcome, success or failure. loaded_quantiser() hands out the table unchecked, so a successful
 * quantiser() must come first.
 */
#include "quantiser_library.h"

#include "shared_library.h"

#include <mutex>

namespace pixraw {

namespace {

// Null pointers until load() fills them in.
Quantiser functions{};

bool load(std::string& error)
{
    constexpr const char* library = PIXRAW_IMAGEQUANT_SONAME;
    void* handle = open_library(library, error);
    if (handle == nullptr)
        return false;
    Quantiser& q = functions;
    const auto found = [&](const char* name, auto& function) {
        return find_function(handle, name, library, function, error);
    };
    // The chain stops at the first function not found: the pointers after it stay null, and
    // quantiser() then returns nullptr rather than a half-filled table.
    return found("liq_attr_create_with_allocator", q.attr_create_with_allocator) &&
           found("liq_attr_destroy", q.attr_destroy) &&
           found("liq_attr_set_progress_callback", q.attr_set_progress_callback) &&
           found("liq_set_max_colors", q.set_max_colors) && found("liq_set_speed", q.set_speed) &&
           found("liq_image_create_rgba", q.image_create_rgba) &&
           found("liq_image_add_fixed_color", q.image_add_fixed_color) &&
           found("liq_image_quantize", q.image_quantize) && found("liq_image_destroy", q.image_destroy) &&
           found("liq_histogram_create", q.histogram_create) &&
           found("liq_histogram_add_image", q.histogram_add_image) &&
           found("liq_histogram_add_fixed_color", q.histogram_add_fixed_color) &&
           found("liq_histogram_quantize", q.histogram_quantize) &&
           found("liq_histogram_destroy", q.histogram_destroy) &&
           found("liq_result_set_progress_callback", q.result_set_progress_callback) &&
           found("liq_set_dithering_level", q.set_dithering_level) && found("liq_get_palette", q.get_palette) &&
           found("liq_write_remapped_image_rows", q.write_remapped_image_rows) &&
           found("liq_result_destroy", q.result_destroy) && found("omp_set_num_threads", q.set_num_threads);
}

}  // namespace

const Quantiser* quantiser(std::string& error)
{
    static bool loaded = false;
    static std::string reason;
    static std::once_flag once;
    // A load that returns false still counts as done for call_once, so a failure is not tried
    // again.
    std::call_once(once, [] { loaded = load(reason); });
    // Copied on every call, so later callers also get the first failure's reason.
    error = reason;
    return loaded ? &functions : nullptr;
}

const Quantiser& loaded_quantiser()
{
    return functions;
}

}  // namespace pixraw
