// Draws the sample picture: a yellow peace symbol (a ring, a vertical stroke and the two
// lower diagonal strokes) in palette index 11 on index 0, 96 x 96 pixels, written as an
// HSI Raw file with the 16 colours of the EGA-like palette below.
//
//   make_peace <output.raw>
#include "hsi_raw.h"
#include "vga_hardware.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int size = 96;
constexpr std::uint8_t ground = 0;
constexpr std::uint8_t yellow = 11;

// 6-bit red, green, blue per index.
constexpr std::array<std::array<int, 3>, 16> palette = {{
    {0, 0, 0},    {32, 0, 0},  {0, 32, 0},  {32, 32, 0},  {0, 0, 32},  {32, 0, 32},
    {0, 32, 32},  {32, 32, 32}, {48, 48, 48}, {63, 0, 0},  {0, 63, 0},  {63, 63, 0},
    {0, 0, 63},   {63, 0, 63}, {0, 63, 63}, {63, 63, 63},
}};

// The ring spans columns 3 to 91 and rows 3 to 92.
constexpr double centre_x = 47.0;
constexpr double centre_y = 47.5;
constexpr double outer_radius = 44.6;
constexpr double inner_radius = 36.0;
constexpr double half_stroke = 4.0;

bool is_symbol(int x, int y)
{
    const double dx = x - centre_x;
    const double dy = y - centre_y;
    const double distance = std::hypot(dx, dy);
    if (distance > outer_radius)
        return false;
    if (distance >= inner_radius)
        return true;
    if (std::fabs(dx) <= half_stroke)
        return true;
    // The diagonals run from the centre down to the lower left and lower right at 45 degrees.
    const double from_diagonal = std::fabs(std::fabs(dx) - dy) / std::sqrt(2.0);
    return dy > 0 && from_diagonal <= half_stroke;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_peace <output.raw>\n", stderr);
        return 1;
    }

    // Widen each 6-bit value the way a VGA DAC shows it, so that v >> 2 gives it back.
    std::vector<std::uint8_t> rgb;
    for (const auto& colour : palette)
        for (const int v : colour)
            rgb.push_back(vga_hardware::from_dac(static_cast<std::uint8_t>(v)));
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(is_symbol(x, y) ? yellow : ground);
    const std::vector<std::uint8_t> raw =
        pixhdr::raw_file_bytes(pixhdr::make_raw_header(size, size, static_cast<int>(palette.size())), rgb, pixels);

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(raw.data(), 1, raw.size(), out) != raw.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
