// The emulated PC's screen drawn with character cells: each cell shows two pixels, the upper
// as the foreground of an upper-half block and the lower as its background. The 320 x 200
// screen is scaled to fit the terminal at 4:3, taking a cell as twice as tall as wide, and
// centred. Only the cells that changed since the last frame are written again.
#pragma once

#include "emulated_pc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace terminal_picture {

// Where the screen lies in the terminal, in character cells.
struct Layout {
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
};

Layout fit_screen(int terminal_columns, int terminal_rows);

// The xterm colour (16 to 255: the 6 x 6 x 6 cube and the grey ramp) nearest to an RGB colour;
// 0 to 15 are left out because each terminal's theme sets them differently.
int nearest_xterm_colour(std::uint32_t argb);

enum class Colours { true_colour, xterm_256 };

class Frame {
public:
    Frame(Layout layout, Colours colours);

    // The text that brings the terminal from the last frame drawn to this machine's screen.
    std::string update(const emulated_pc::Machine& machine);

private:
    struct Cell {
        std::uint32_t upper = 0;
        std::uint32_t lower = 0;
        bool operator==(const Cell&) const = default;
    };

    std::string colour_code(const Cell& cell) const;

    Layout layout_;
    Colours colours_;
    std::vector<Cell> shown_;  // what the terminal shows now
    bool drawn_ = false;
};

}  // namespace terminal_picture
