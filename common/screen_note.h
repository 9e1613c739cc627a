// The note for a picture larger than the screen, which shows only its middle: the same words
// from pixraw and from the build's picture sources.
#pragma once

#include <optional>
#include <string>

namespace pixhdr {

// "is <width> x <height> pixels, larger than the 320 x 200 screen, which shows its middle:
// <advice>", in words that follow the picture's name; nothing for a picture that fits.
// `advice` names what makes it fit, such as "--fit 320x200 scales it to fit".
std::optional<std::string> larger_than_screen_note(int width, int height, const std::string& advice);

}  // namespace pixhdr
