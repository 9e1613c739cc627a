/*
 * Turns the emulated display memory and DAC into text with terminal escape sequences. A Frame is
 * built with a Layout, such as fit_screen returns, and keeps it for life. Frame::update first
 * refreshes the colour of each DAC register, through nearest_xterm_colour when drawing in 256
 * colours, then samples two pixels for each cell and compares them with shown_, the Frame's memory
 * of the terminal. That memory moves on while the text is composed, so the caller must write each
 * returned string in full and in order, and a cleared or resized terminal needs a new Frame.
 */
#include "terminal_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace terminal_picture {

namespace {

constexpr std::array<int, 6> cube_levels = {0, 95, 135, 175, 215, 255};
constexpr int first_cube_index = 16;
constexpr int first_grey_index = 232;  // 24 greys, 8 to 238 in steps of 10
constexpr int xterm_colours = 256 - first_cube_index;
constexpr std::uint32_t xterm_black = 16;
constexpr int largest_rows = vga_hardware::screen_width * 3 / 8;  // 120 rows of 320 columns

// The shift binds before the mask, so these three give 0 to 255, the range that linear's table is
// indexed with.
int red(std::uint32_t argb) { return static_cast<int>(argb >> 16 & 0xFF); }
int green(std::uint32_t argb) { return static_cast<int>(argb >> 8 & 0xFF); }
int blue(std::uint32_t argb) { return static_cast<int>(argb & 0xFF); }

struct Oklab {
    double lightness = 0;
    double a = 0;  // green to red
    double b = 0;  // blue to yellow
};

// An sRGB level (0-255) as the light it stands for (0-1).
double linear(int level)
{
    // Filled on the first call, so that std::pow runs only while the table is built. Levels up to
    // 10 (10 / 255 = 0.039) fall on the straight part of the curve, 11 and above on the power
    // part.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> levels{};
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const double value = static_cast<double>(i) / 255.0;
            levels[i] = value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        }
        return levels;
    }();
    return table[static_cast<std::size_t>(level)];
}

// Bjorn Ottosson's OKLab, from linear sRGB through the cone responses.
Oklab oklab(std::uint32_t argb)
{
    const double r = linear(red(argb));
    const double g = linear(green(argb));
    const double b = linear(blue(argb));
    // The weights of each row add up to 1, so a grey gives three equal responses and ends with a
    // and b close to 0.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Left squared: the square root would not change which of two colours is nearer.
double squared_distance(const Oklab& x, const Oklab& y)
{
    const double dl = x.lightness - y.lightness;
    const double da = x.a - y.a;
    const double db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

std::uint32_t xterm_argb(int index)
{
    if (index >= first_grey_index) {
        const auto level = static_cast<std::uint32_t>(8 + 10 * (index - first_grey_index));
        return 0xFF000000U | level << 16 | level << 8 | level;
    }
    // The index counts in base 6, red first. For 110, cube is 94: red 94 / 36 = 2, green 15 % 6 =
    // 3, blue 94 % 6 = 4, so levels 135, 175 and 215.
    const int cube = index - first_cube_index;
    return 0xFF000000U | static_cast<std::uint32_t>(cube_levels[static_cast<std::size_t>(cube / 36)]) << 16 |
           static_cast<std::uint32_t>(cube_levels[static_cast<std::size_t>(cube / 6 % 6)]) << 8 |
           static_cast<std::uint32_t>(cube_levels[static_cast<std::size_t>(cube % 6)]);
}

// The xterm colours 16 to 255 in OKLab, worked out once.
const std::array<Oklab, xterm_colours>& xterm_oklab()
{
    static const std::array<Oklab, xterm_colours> colours = [] {
        std::array<Oklab, xterm_colours> all{};
        for (int i = 0; i < xterm_colours; ++i)
            all[static_cast<std::size_t>(i)] = oklab(xterm_argb(first_cube_index + i));
        return all;
    }();
    return colours;
}

}  // namespace

Layout fit_screen(int terminal_columns, int terminal_rows)
{
    // A cell is about twice as tall as wide: 4:3 is 8 columns for every 3 rows. Past one
    // column a pixel (320 x 120 cells) a larger terminal shows nothing more, so the screen
    // stops growing there and a huge window costs no more than that.
    Layout layout;
    // At least one row and one column, even for a terminal size of 0, because update divides by
    // both. For 80 x 24, min(24, 30, 120) gives 24 rows.
    layout.rows = std::max(1, std::min({terminal_rows, terminal_columns * 3 / 8, largest_rows}));
    // Adding 1 rounds the division by 3 to the nearest column: 24 rows give 193 / 3 = 64 columns,
    // which leaves a left margin of 8 in 80.
    layout.columns = std::max(1, std::min(terminal_columns, (layout.rows * 8 + 1) / 3));
    layout.left = std::max(0, (terminal_columns - layout.columns) / 2);
    layout.top = std::max(0, (terminal_rows - layout.rows) / 2);
    return layout;
}

int nearest_xterm_colour(std::uint32_t argb)
{
    const Oklab colour = oklab(argb);
    const auto& xterm = xterm_oklab();
    std::size_t best = 0;
    double best_distance = squared_distance(colour, xterm[0]);
    for (std::size_t i = 1; i < xterm.size(); ++i) {
        const double distance = squared_distance(colour, xterm[i]);
        // Strictly less, so the first of two equal distances stays.
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return first_cube_index + static_cast<int>(best);
}

Frame::Frame(Layout layout, Colours colours)
    : layout_(layout), colours_(colours), shown_(static_cast<std::size_t>(layout.columns * layout.rows))
{
}

// The cell's values are read according to colours_: as ARGB split into channels, or as indices
// written as they are. Code 38 sets the foreground, the upper pixel, and 48 the background, the
// lower one.
std::string Frame::colour_code(const Cell& cell) const
{
    if (colours_ == Colours::true_colour) {
        return "\x1b[38;2;" + std::to_string(red(cell.upper)) + ";" + std::to_string(green(cell.upper)) + ";" +
               std::to_string(blue(cell.upper)) + ";48;2;" + std::to_string(red(cell.lower)) + ";" +
               std::to_string(green(cell.lower)) + ";" + std::to_string(blue(cell.lower)) + "m";
    }
    return "\x1b[38;5;" + std::to_string(cell.upper) + ";48;5;" + std::to_string(cell.lower) + "m";
}

// The search over 240 colours is too much to repeat for each register on each frame, so it runs
// only for those whose ARGB differs from the last read. The reference returned is to a member that
// the next call updates in place.
const std::array<std::uint32_t, vga_hardware::dac_registers>& Frame::register_colours(const emulated_pc::Machine& machine)
{
    const auto& dac = machine.dac();
    for (std::size_t i = 0; i < register_argb_.size(); ++i) {
        const std::uint32_t argb = emulated_pc::to_argb(dac[i]);
        // The first frame finds every register changed: no colour is 0, its alpha is 0xFF.
        if (argb == register_argb_[i])
            continue;
        register_argb_[i] = argb;
        register_colours_[i] =
            colours_ == Colours::true_colour ? argb : static_cast<std::uint32_t>(nearest_xterm_colour(argb));
    }
    return register_colours_;
}

std::string Frame::update(const emulated_pc::Machine& machine)
{
    const auto& colours = register_colours(machine);
    // In the same form as the register colours, since both end up in cells that are compared and
    // written alike.
    const std::uint32_t black = colours_ == Colours::true_colour ? 0xFF000000U : xterm_black;
    const auto display = machine.display();
    // Nearest-neighbour sampling: the pixel under each half cell's centre.
    const auto pixel = [&](int column, int half_row) -> std::uint32_t {
        if (!machine.shows_graphics())
            return black;
        // Working in half steps puts the sample in the middle: with 64 columns, column 0 reads x =
        // 320 / 128 = 2 and column 63 reads 127 * 320 / 128 = 317. The odd numerator stays below
        // the doubled count, so x and y never leave the screen.
        const int x = (2 * column + 1) * vga_hardware::screen_width / (2 * layout_.columns);
        const int y = (2 * half_row + 1) * vga_hardware::screen_height / (4 * layout_.rows);
        return colours[display[static_cast<std::size_t>(y) * vga_hardware::screen_width + static_cast<std::size_t>(x)]];
    };

    std::string text;
    // Empty at the start of each update, because the previous text ended with a reset; the first
    // cell written therefore sends its colours. It is kept across rows, as moving the cursor
    // leaves the colours alone.
    std::optional<Cell> current_colour;  // the colours the terminal draws with now
    for (int row = 0; row < layout_.rows; ++row) {
        bool cursor_in_place = false;
        for (int column = 0; column < layout_.columns; ++column) {
            const Cell cell{pixel(column, 2 * row), pixel(column, 2 * row + 1)};
            Cell& shown = shown_[static_cast<std::size_t>(row) * static_cast<std::size_t>(layout_.columns) +
                                 static_cast<std::size_t>(column)];
            // Before the first frame shown_ holds zeros that the terminal never displayed, so
            // drawn_ keeps any cell from being skipped then. Skipping leaves the cursor behind,
            // and the next changed cell has to position it again.
            if (drawn_ && shown == cell) {
                cursor_in_place = false;
                continue;
            }
            // Terminal positions count from 1. In a run of changed cells only the first needs
            // this, since each block written moves the cursor one column on.
            if (!cursor_in_place)
                text += "\x1b[" + std::to_string(layout_.top + row + 1) + ";" +
                        std::to_string(layout_.left + column + 1) + "H";
            if (current_colour != cell) {
                text += colour_code(cell);
                current_colour = cell;
            }
            text += "\u2580";  // upper half block
            shown = cell;
            cursor_in_place = true;
        }
    }
    drawn_ = true;
    // An unchanged screen gives an empty string; otherwise the reset keeps the picture's colours
    // from spilling into whatever is written next.
    if (!text.empty())
        text += "\x1b[0m";
    return text;
}

}  // namespace terminal_picture
