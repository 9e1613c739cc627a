#include "geometry.h"

#include "screen_note.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace pixraw {

namespace {

using Wide = std::int64_t;  // sides up to largest_box_side: their products of three fit easily

// A screen pixel is tall / wide times as tall as wide.
struct PixelShape {
    Wide tall;
    Wide wide;
};

PixelShape pixel_shape(bool square_pixels)
{
    return square_pixels ? PixelShape{1, 1} : PixelShape{6, 5};  // 1.2 on a 4:3 monitor
}

// numerator / denominator to the nearest whole number, a half up, and at least 1.
int rounded(Wide numerator, Wide denominator)
{
    return static_cast<int>(std::max<Wide>(1, (2 * numerator + denominator) / (2 * denominator)));
}

int at_most(int value, int most)
{
    return value < most ? value : most;
}

// The whole numbers of `text` between `separator`s, each from `least` to largest_box_side.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a separator, a count and a bound
std::optional<std::vector<int>> numbers(const std::string& text, char separator, std::size_t count, int least)
{
    std::vector<int> values;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (values.size() < count) {
        int value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == at || value < least || value > largest_box_side)
            return std::nullopt;
        values.push_back(value);
        at = next;
        if (values.size() < count) {
            if (at == end || *at != separator)
                return std::nullopt;
            ++at;
        }
    }
    if (at != end)
        return std::nullopt;
    return values;
}

}  // namespace

std::optional<Size> parse_size(const std::string& text)
{
    const auto values = numbers(text, 'x', 2, 1);
    if (!values || Wide{(*values)[0]} * (*values)[1] > most_box_pixels)
        return std::nullopt;
    return Size{(*values)[0], (*values)[1]};
}

std::optional<Region> parse_region(const std::string& text)
{
    const auto values = numbers(text, ',', 4, 0);
    if (!values || (*values)[2] < 1 || (*values)[3] < 1)
        return std::nullopt;
    return Region{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

Size fit_size(Size picture, Size box, bool square_pixels)
{
    const PixelShape shape = pixel_shape(square_pixels);
    const Wide tall = shape.tall;
    const Wide wide = shape.wide;
    // A result of W x H screen pixels looks as the picture does when W * wide / (H * tall)
    // is width / height. The box's width gives the height it needs; if that fits, the width
    // is the box's, else the height is.
    if (Wide{picture.height} * box.width * wide <= Wide{box.height} * picture.width * tall)
        return {box.width, rounded(Wide{picture.height} * box.width * wide, Wide{picture.width} * tall)};
    return {rounded(Wide{picture.width} * box.height * tall, Wide{picture.height} * wide), box.height};
}

Region fill_region(Size picture, Size box, bool square_pixels)
{
    const PixelShape shape = pixel_shape(square_pixels);
    const Wide tall = shape.tall;
    const Wide wide = shape.wide;
    // The part of the picture whose look is the box's: all of its height where the picture
    // is the wider, all of its width where it is the taller.
    if (Wide{picture.width} * box.height * tall > Wide{picture.height} * box.width * wide) {
        const int columns =
            at_most(rounded(Wide{picture.height} * box.width * wide, Wide{box.height} * tall), picture.width);
        return {(picture.width - columns) / 2, 0, columns, picture.height};
    }
    const int rows = at_most(rounded(Wide{picture.width} * box.height * tall, Wide{box.width} * wide), picture.height);
    return {0, (picture.height - rows) / 2, picture.width, rows};
}

pixhdr::Refusable<Plan> plan_scaling(Size picture, const Scaling& scaling)
{
    Plan plan{{0, 0, picture.width, picture.height}, picture};
    if (scaling.crop) {
        const Region& crop = *scaling.crop;
        if (Wide{crop.x} + crop.width > picture.width || Wide{crop.y} + crop.height > picture.height)
            return pixhdr::Refusal{pixhdr::ExitStatus::wrong_arguments,
                                   "--crop " + std::to_string(crop.x) + "," + std::to_string(crop.y) + "," +
                                       std::to_string(crop.width) + "," + std::to_string(crop.height) +
                                       " does not lie within its " + std::to_string(picture.width) + " x " +
                                       std::to_string(picture.height) +
                                       " pixels: the corner is counted from 0, 0 at the top left"};
        plan.from = crop;
        plan.to = {crop.width, crop.height};
    }
    if (!scaling.box)
        return plan;
    if (scaling.shape == Shape::fit) {
        plan.to = fit_size(plan.to, *scaling.box, scaling.square_pixels);
        return plan;
    }
    const Region middle = fill_region(plan.to, *scaling.box, scaling.square_pixels);
    plan.from = {plan.from.x + middle.x, plan.from.y + middle.y, middle.width, middle.height};
    plan.to = *scaling.box;
    return plan;
}

std::optional<std::string> larger_than_screen(Size picture, const std::string& advice)
{
    return pixhdr::larger_than_screen_note(picture.width, picture.height, advice);
}

}  // namespace pixraw
