#include "terminal_picture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace terminal_picture {

namespace {

constexpr std::array<int, 6> cube_levels = {0, 95, 135, 175, 215, 255};
constexpr int largest_rows = vga::screen_width * 3 / 8;  // 120 rows of 320 columns

int red(std::uint32_t argb) { return static_cast<int>(argb >> 16 & 0xFF); }
int green(std::uint32_t argb) { return static_cast<int>(argb >> 8 & 0xFF); }
int blue(std::uint32_t argb) { return static_cast<int>(argb & 0xFF); }

int nearest_cube_level(int value)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(cube_levels.size()); ++i)
        if (std::abs(cube_levels[static_cast<std::size_t>(i)] - value) <
            std::abs(cube_levels[static_cast<std::size_t>(best)] - value))
            best = i;
    return best;
}

int distance(int r, int g, int b, std::uint32_t argb)
{
    return (r - red(argb)) * (r - red(argb)) + (g - green(argb)) * (g - green(argb)) +
           (b - blue(argb)) * (b - blue(argb));
}

}  // namespace

Layout fit_screen(int terminal_columns, int terminal_rows)
{
    // A cell is about twice as tall as wide: 4:3 is 8 columns for every 3 rows. Past one
    // column a pixel (320 x 120 cells) a larger terminal shows nothing more, so the screen
    // stops growing there and a huge window costs no more than that.
    Layout layout;
    layout.rows = std::max(1, std::min({terminal_rows, terminal_columns * 3 / 8, largest_rows}));
    layout.columns = std::max(1, std::min(terminal_columns, (layout.rows * 8 + 1) / 3));
    layout.left = std::max(0, (terminal_columns - layout.columns) / 2);
    layout.top = std::max(0, (terminal_rows - layout.rows) / 2);
    return layout;
}

int nearest_xterm_colour(std::uint32_t argb)
{
    const int r = nearest_cube_level(red(argb));
    const int g = nearest_cube_level(green(argb));
    const int b = nearest_cube_level(blue(argb));
    const auto cube = static_cast<std::uint32_t>(cube_levels[static_cast<std::size_t>(r)] << 16 |
                                                 cube_levels[static_cast<std::size_t>(g)] << 8 |
                                                 cube_levels[static_cast<std::size_t>(b)]);
    const int grey_step = std::clamp(((red(argb) + green(argb) + blue(argb)) / 3 - 3) / 10, 0, 23);
    const auto grey_level = static_cast<std::uint32_t>(8 + grey_step * 10);
    const std::uint32_t grey = grey_level << 16 | grey_level << 8 | grey_level;
    const int cube_index = 16 + r * 36 + g * 6 + b;
    const int grey_index = 232 + grey_step;
    return distance(red(argb), green(argb), blue(argb), grey) < distance(red(argb), green(argb), blue(argb), cube)
               ? grey_index
               : cube_index;
}

Frame::Frame(Layout layout, Colours colours)
    : layout_(layout), colours_(colours), shown_(static_cast<std::size_t>(layout.columns * layout.rows))
{
}

std::string Frame::colour_code(const Cell& cell) const
{
    if (colours_ == Colours::true_colour) {
        return "\x1b[38;2;" + std::to_string(red(cell.upper)) + ";" + std::to_string(green(cell.upper)) + ";" +
               std::to_string(blue(cell.upper)) + ";48;2;" + std::to_string(red(cell.lower)) + ";" +
               std::to_string(green(cell.lower)) + ";" + std::to_string(blue(cell.lower)) + "m";
    }
    return "\x1b[38;5;" + std::to_string(nearest_xterm_colour(cell.upper)) + ";48;5;" +
           std::to_string(nearest_xterm_colour(cell.lower)) + "m";
}

std::string Frame::update(const emulated_pc::Machine& machine)
{
    std::array<std::uint32_t, vga::dac_registers> colours{};
    std::ranges::transform(machine.dac(), colours.begin(), emulated_pc::to_argb);
    const auto display = machine.display();
    // Nearest-neighbour sampling: the pixel under each half cell's centre.
    const auto pixel = [&](int column, int half_row) -> std::uint32_t {
        if (!machine.shows_graphics())
            return 0xFF000000U;
        const int x = (2 * column + 1) * vga::screen_width / (2 * layout_.columns);
        const int y = (2 * half_row + 1) * vga::screen_height / (4 * layout_.rows);
        return colours[display[static_cast<std::size_t>(y) * vga::screen_width + static_cast<std::size_t>(x)]];
    };

    std::string text;
    std::optional<Cell> current_colour;  // the colours the terminal draws with now
    for (int row = 0; row < layout_.rows; ++row) {
        bool cursor_in_place = false;
        for (int column = 0; column < layout_.columns; ++column) {
            const Cell cell{pixel(column, 2 * row), pixel(column, 2 * row + 1)};
            Cell& shown = shown_[static_cast<std::size_t>(row) * static_cast<std::size_t>(layout_.columns) +
                                 static_cast<std::size_t>(column)];
            if (drawn_ && shown == cell) {
                cursor_in_place = false;
                continue;
            }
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
    if (!text.empty())
        text += "\x1b[0m";
    return text;
}

}  // namespace terminal_picture
