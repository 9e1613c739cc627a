// Where a picture goes on the VGA's screen: the part of it that --crop takes, and the size
// that --fit or --fill gives it. Pure arithmetic, on whole numbers only, so that a size is
// the same on every machine.
//
// A picture's own pixels are taken as square. Mode 13h's pixels on a 4:3 monitor are 1.2
// times as tall as wide (320 x 200 on a 4:3 screen), so a picture that keeps its look there
// has 1.2 times as many columns for its rows as the picture had; --square-pixels treats the
// screen's pixels as square instead. Each computed side is the exact one rounded to the
// nearest whole pixel (a half up), and at least 1.
#pragma once

#include "hsi_raw.h"
#include "pictures.h"
#include "refusal.h"

#include <optional>
#include <string>

namespace pixraw {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Region&) const = default;
};

// How the scaled picture meets the box: inside it whole (--fit), or covering it with the
// middle cut out (--fill).
enum class Shape { fit, fill };

// How the pixels are resampled: nearest neighbour for a picture that is already indexed
// (pixel art) and smoothly for any other, unless --filter says which.
enum class Filter { automatic, nearest, smooth };

struct Scaling {
    std::optional<Region> crop;  // --crop X,Y,W,H: taken first
    std::optional<Size> box;     // --fit or --fill WxH
    Shape shape = Shape::fit;
    bool square_pixels = false;
    Filter filter = Filter::automatic;
};

// The largest box side, and the most pixels a box may have: a scaled picture is a picture
// pixraw could have read (see most_pixels in pictures.h).
inline constexpr int largest_box_side = pixhdr::raw_largest_side;
inline constexpr auto most_box_pixels = static_cast<long long>(most_pixels);

// "WxH", each side 1 to largest_box_side and at most most_box_pixels in all.
std::optional<Size> parse_size(const std::string& text);

// "X,Y,W,H": a corner from 0 and a size from 1, each at most largest_box_side.
std::optional<Region> parse_region(const std::string& text);

// The size --fit gives a picture of `picture` pixels: the largest inside `box` that looks
// as the picture does, on the screen's pixels (or on square ones).
Size fit_size(Size picture, Size box, bool square_pixels);

// The part of a picture of `picture` pixels that --fill scales to exactly `box`: its middle
// with the box's look (a half pixel up and to the left where it cannot be exact).
Region fill_region(Size picture, Size box, bool square_pixels);

// What becomes of a picture: the part of it that is taken and the size that part is given.
struct Plan {
    Region from;
    Size to;
    bool operator==(const Plan&) const = default;
};

// The plan for a picture of `picture` pixels; a --crop that does not lie within it is
// refused (status wrong_arguments, in words that follow the picture's name).
pixhdr::Refusable<Plan> plan_scaling(Size picture, const Scaling& scaling);

// The note for a picture larger than the 320 x 200 screen, which shows only its middle, in
// words that follow the picture's name; nothing for one that fits. `advice` names what
// makes it fit, such as "--fit 320x200 scales it to fit".
std::optional<std::string> larger_than_screen(Size picture, const std::string& advice);

}  // namespace pixraw
