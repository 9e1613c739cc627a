/*
 * Measures how far a reduced picture lies from its source. figures_of blends each compared pixel
 * over the background and sets it against its palette colour as the VGA shows it, summing squared
 * channel errors for the PSNR and CIEDE2000 differences for the mean. lab_of supplies the Lab
 * colours for the second measure, by way of a table of linear levels, and delta_e_2000 compares
 * two of them.
 */
#include "figures.h"

#include "vga_hardware.h"

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace studio {

namespace {

constexpr std::uint8_t half_opaque = 128;  // pixraw's line between a hole and a pixel

double linear(std::uint8_t value)
{
    // The sRGB curve is a straight line near black: level 10 (0.0392) takes the division, level 11
    // (0.0431) the power.
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The 256 levels in linear light, worked out once.
const std::array<double, 256>& linear_levels()
{
    static const std::array<double, 256> levels = [] {
        std::array<double, 256> table{};
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = linear(static_cast<std::uint8_t>(i));
        return table;
    }();
    return levels;
}

double lab_f(double t)
{
    // The two branches meet at epsilon: the cube root of 216/24389 is 6/29, and (8 + 16) / 116 is
    // the same, so there is no step between them.
    constexpr double epsilon = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// a' and b's hue angle in degrees, 0 to 360 (0 for a neutral colour).
double hue(double b, double a)
{
    // Tested apart because atan2 gives 180 degrees for a zero b with a negative zero a. Below, an
    // angle of -90 becomes 270.
    if (a == 0 && b == 0)
        return 0;
    const double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360.0 : h;
}

}  // namespace

Lab lab_of(const pixraw::Colour& srgb)
{
    const auto& levels = linear_levels();
    const double r = levels[srgb[0]];
    const double g = levels[srgb[1]];
    const double b = levels[srgb[2]];
    // sRGB's primaries to XYZ, each divided by D65's white (0.95047, 1, 1.08883).
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = lab_f(x);
    const double fy = lab_f(y);
    const double fz = lab_f(z);
    // White has x, y and z of about 1, which gives L 100 with a and b near 0; black gives 0 for
    // all three.
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The CIEDE2000 formula with its three weighting factors at 1. Equal colours give 0.
double delta_e_2000(const Lab& first, const Lab& second)
{
    const double c1 = std::hypot(first.a, first.b);
    const double c2 = std::hypot(second.a, second.b);
    const double c_mean7 = std::pow((c1 + c2) / 2.0, 7.0);
    // Stretches a, but not b, for weak colours: by 1.5 near grey, by about 1.15 at a mean chroma
    // of 25, and hardly at all for strong colours.
    const double g = 0.5 * (1.0 - std::sqrt(c_mean7 / (c_mean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * first.a;
    const double a2 = (1.0 + g) * second.a;
    const double c1p = std::hypot(a1, first.b);
    const double c2p = std::hypot(a2, second.b);
    const double h1 = hue(first.b, a1);
    const double h2 = hue(second.b, a2);

    const double dl = second.l - first.l;
    const double dc = c2p - c1p;
    double dh = 0;
    // A neutral colour has no hue, so the difference stays 0. Otherwise it goes the short way
    // round: from 350 to 10 degrees is -340, which becomes 20.
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dhh = 2.0 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2.0));

    const double l_mean = (first.l + second.l) / 2.0;
    const double c_mean = (c1p + c2p) / 2.0;
    double h_mean = h1 + h2;
    // The mean also follows the short arc: 350 and 20 add up to 370 and give 5, not 185. With a
    // neutral colour, whose hue is 0, the sum is simply the other's hue.
    if (c1p * c2p != 0) {
        if (std::abs(h1 - h2) <= 180.0)
            h_mean /= 2.0;
        else
            h_mean = h_mean < 360.0 ? (h_mean + 360.0) / 2.0 : (h_mean - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(radians(h_mean - 30.0)) + 0.24 * std::cos(radians(2.0 * h_mean)) +
                     0.32 * std::cos(radians(3.0 * h_mean + 6.0)) - 0.20 * std::cos(radians(4.0 * h_mean - 63.0));
    const double l50 = (l_mean - 50.0) * (l_mean - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * c_mean;
    const double sh = 1.0 + 0.015 * c_mean * t;
    const double c_mean_7 = std::pow(c_mean, 7.0);
    const double rc = 2.0 * std::sqrt(c_mean_7 / (c_mean_7 + std::pow(25.0, 7.0)));
    // Strongest at a hue of 275, in the blues, where it reaches 30 degrees; it fades quickly on
    // both sides.
    const double dtheta = 30.0 * std::exp(-((h_mean - 275.0) / 25.0) * ((h_mean - 275.0) / 25.0));
    const double rt = -std::sin(radians(2.0 * dtheta)) * rc;

    const double tl = dl / sl;
    const double tc = dc / sc;
    const double th = dhh / sh;
    // The last term can be negative, but rt stays between -2 and 2, so the sum under the root does
    // not fall below 0.
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

// The original must be the source as scaled, with its pixels matching the picture's one for one,
// and each index must lie inside the palette: neither is checked here.
Figures figures_of(const pixraw::Source& original, const pixraw::Picture& picture, const pixraw::Settings& settings)
{
    Figures figures;
    figures.uses.assign(picture.palette.size(), 0);
    // Three bytes to a palette entry and one to a pixel, unpacked.
    figures.program_bytes = picture.palette.size() * 3 + picture.pixels.size();

    std::vector<pixraw::Colour> shown(picture.palette.size());
    std::vector<Lab> shown_lab(picture.palette.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c)
            shown[i][c] = vga_hardware::shown(picture.palette[i][c]);
        shown_lab[i] = lab_of(shown[i]);
    }
    const pixraw::Colour background = settings.background.value_or(pixraw::Colour{0, 0, 0});

    // A photo repeats few of its pairs of colour and index: each pair's difference is
    // worked out once.
    std::unordered_map<std::uint64_t, double> differences;
    double squared = 0;
    double delta_e = 0;
    const std::size_t pixels = picture.pixels.size();
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint8_t index = picture.pixels[p];
        // Counted before the test for holes, so a transparent pixel adds to the uses of its index
        // though it is not compared.
        ++figures.uses[index];
        const std::uint8_t* rgba = &original.rgba[p * 4];
        const int alpha = rgba[3];
        if (settings.transparent && alpha < half_opaque)
            continue;
        pixraw::Colour colour{};
        for (std::size_t c = 0; c < 3; ++c) {
            // Adding 127 rounds to the nearest: 201 at alpha 128 over black is 100.89 and gives
            // 101, where plain division would give 100. An opaque pixel keeps its value.
            colour[c] = static_cast<std::uint8_t>((rgba[c] * alpha + background[c] * (255 - alpha) + 127) / 255);
            const double error = static_cast<double>(colour[c]) - shown[index][c];
            squared += error * error;
        }
        // The three channels and the index take separate bits, so different pairs cannot share a
        // key: colour 1, 2, 3 with index 4 gives 0x102030004.
        const std::uint64_t key = std::uint64_t{colour[0]} << 32 | std::uint64_t{colour[1]} << 24 |
                                  std::uint64_t{colour[2]} << 16 | index;
        const auto [found, added] = differences.try_emplace(key, 0.0);
        if (added)
            found->second = delta_e_2000(lab_of(colour), shown_lab[index]);
        delta_e += found->second;
        ++figures.compared;
    }
    for (const std::size_t uses : figures.uses)
        figures.colours_used += uses > 0 ? 1 : 0;
    // With nothing but holes there is nothing to average, and both figures keep their initial
    // values.
    if (figures.compared > 0) {
        const double mse = squared / (3.0 * static_cast<double>(figures.compared));
        // An exact match has no finite PSNR, so it is left unset. An error of 5 in every channel
        // gives an mse of 25 and about 34.15 dB.
        if (mse > 0)
            figures.psnr = 10.0 * std::log10(255.0 * 255.0 / mse);
        figures.mean_delta_e = delta_e / static_cast<double>(figures.compared);
    }
    return figures;
}

}  // namespace studio
