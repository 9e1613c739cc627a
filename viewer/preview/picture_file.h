// A picture named on pixview's command line: an HSI Raw file shown as it is, or a PNG
// converted as pixraw converts it with the same options. Everything is read and checked
// here, before the viewer touches the screen.
#pragma once

#include "pixraw.h"
#include "refusal.h"
#include "show_picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace preview {

// The part of a picture the screen shows (a picture larger than 320 x 200 is kept only
// for its middle, which the display sequence then shows whole), in the DAC's 6-bit values.
struct LoadedPicture {
    int width = 0;
    int height = 0;
    int colours = 0;
    std::vector<std::uint8_t> palette;  // colours * 3
    std::vector<std::uint8_t> pixels;   // width * height
    std::string note;                   // for a picture larger than the screen: which part is shown

    pixhdr_picture view() const;
};

// `line` holds pixraw's options; they apply to a PNG only. A refusal names the file, with
// pixraw's statuses.
pixhdr::Refusable<LoadedPicture> load_picture(const std::string& path, const pixraw::CommandLine& line);

}  // namespace preview
