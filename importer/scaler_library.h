// libswscale and libavutil, loaded when the first picture to be scaled smoothly comes: they
// bring in FFmpeg's hardware and display libraries (VA-API, VDPAU, OpenCL, X11), over twenty
// of them, which a picture that is not scaled never needs.
#pragma once

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace pixraw {

struct Scaler {
    decltype(&sws_getContext) get_context;
    decltype(&sws_scale) scale;
    decltype(&sws_freeContext) free_context;
    decltype(&av_mallocz) mallocz;
    decltype(&av_free) free;
};

// The functions, or nothing and the loader's reason in `error`. Loaded once.
const Scaler* scaler(std::string& error);

}  // namespace pixraw
