// Turns decoded PNGs into palettised pictures that share one palette: kept exactly where
// they already fit, otherwise reduced with libimagequant in the VGA DAC's 6-bit space, or
// mapped onto a palette given by the user.
#pragma once

#include "pictures.h"
#include "refusal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixraw {

struct Settings {
    int colours = 256;  // palette entries at most, 1 to 256 (a given palette has its own count)
    bool dither = true;
    std::optional<Colour> background;  // what transparency is composited onto; black if not given
    bool transparent = false;          // index 0 for pixels less than half opaque, and only for them
    std::optional<std::vector<Colour>> palette;  // map onto this palette, kept as it is
};

// What pixraw says when its pictures need more memory than there is, in reading them or in
// reducing their colours.
inline constexpr const char* out_of_memory =
    "there is not enough memory for these pictures: scale them down or convert them one at a time";

// One picture for each source, in order, all with the same palette; a refusal (status
// cannot_convert) says why there are none. libimagequant runs on one thread unless
// OMP_NUM_THREADS is set.
pixhdr::Refusable<std::vector<Picture>> reduce(const std::vector<Source>& sources, const Settings& settings);

}  // namespace pixraw
