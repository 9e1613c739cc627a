#include "scaler_library.h"

#include "shared_library.h"

namespace pixraw {

namespace {

// libswscale links the libavutil it was built with: its av_ functions are found through it.
bool load(Scaler& functions, std::string& error)
{
    constexpr const char* library = PIXRAW_SWSCALE_SONAME;
    void* handle = open_library(library, error);
    if (handle == nullptr)
        return false;
    const auto found = [&](const char* name, auto& function) {
        return find_function(handle, name, library, function, error);
    };
    return found("sws_getContext", functions.get_context) && found("sws_scale", functions.scale) &&
           found("sws_freeContext", functions.free_context) && found("av_mallocz", functions.mallocz) &&
           found("av_free", functions.free);
}

}  // namespace

const Scaler* scaler(std::string& error)
{
    return loaded_once<Scaler, load>(error);
}

}  // namespace pixraw
