// How near the VGA picture comes to its original, as the screen shows it: each palette
// byte goes through the DAC (to 6 bits and back, vga_hardware::shown) before it is
// compared. The original is the picture pixraw reduced, composited onto its background as
// pixraw composites it; with --transparent the holes (less than half opaque) are left out.
#pragma once

#include "pictures.h"
#include "reduce.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace studio {

// CIE L*a*b* under D65, from sRGB (IEC 61966-2-1).
struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};
Lab lab_of(const pixraw::Colour& srgb);

// CIEDE2000 colour difference (kL = kC = kH = 1), as Sharma, Wu and Dalal (2005) give it.
double delta_e_2000(const Lab& first, const Lab& second);

struct Figures {
    std::vector<std::size_t> uses;   // pixels of each palette index
    int colours_used = 0;            // indices that some pixel takes
    std::optional<double> psnr;      // dB over red, green and blue; nothing where every pixel is exact
    double mean_delta_e = 0;         // over the pixels compared
    std::size_t compared = 0;        // pixels compared (the holes of --transparent are not)
    std::size_t program_bytes = 0;   // the palette and pixels that a DOS program holds
};

// `picture` against `original`, the source it was reduced from (the same size).
Figures figures_of(const pixraw::Source& original, const pixraw::Picture& picture, const pixraw::Settings& settings);

}  // namespace studio
