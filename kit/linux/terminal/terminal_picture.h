// The emulated PC's screen drawn with character cells: each cell shows two pixels, the upper
// as the foreground of an upper-half block and the lower as its background. The 320 x 200
// screen is scaled to fit the terminal at 4:3, taking a cell as twice as tall as wide, and
// centred. Only the cells that changed since the last frame are written again.
#pragma once

#include "emulated_pc.h"

#include <array>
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

// The xterm colour (16 to 255: the 6 x 6 x 6 cube and the grey ramp) that looks nearest to an
// RGB colour: the shortest distance in OKLab, a space where equal distances look about equally
// different, so hue and lightness are weighed as the eye weighs them (in RGB, a teal or a
// brown whose channels straddle the cube's wide step from 0 to 95 is taken to a grey or a
// pink). Of two as near, the lower index. 0 to 15 are left out because each terminal's theme
// sets them differently.
int nearest_xterm_colour(std::uint32_t argb);

enum class Colours { true_colour, xterm_256 };

class Frame {
public:
    Frame(Layout layout, Colours colours);

    // The text that brings the terminal from the last frame drawn to this machine's screen.
    std::string update(const emulated_pc::Machine& machine);

private:
    // The colours a cell is written with: ARGB in true colour, xterm indices in 256 colours,
    // so that a cell whose pixels changed to colours of the same index is not written again.
    struct Cell {
        std::uint32_t upper = 0;
        std::uint32_t lower = 0;
        bool operator==(const Cell&) const = default;
    };

    // The colour each DAC register is drawn with; in 256 colours a register's index is looked
    // for again only when its colour has changed.
    const std::array<std::uint32_t, vga_hardware::dac_registers>& register_colours(const emulated_pc::Machine& machine);
    std::string colour_code(const Cell& cell) const;

    Layout layout_;
    Colours colours_;
    std::vector<Cell> shown_;  // what the terminal shows now
    bool drawn_ = false;
    std::array<std::uint32_t, vga_hardware::dac_registers> register_argb_{};     // the DAC as last read
    std::array<std::uint32_t, vga_hardware::dac_registers> register_colours_{};  // what each is drawn with
};

}  // namespace terminal_picture
