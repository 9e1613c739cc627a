// Brings a reduced palette to the DAC's levels where the pixels that use each entry are.
//
// libimagequant chooses its colours in 8 bits, and the DAC shows each byte at the level of its
// top six bits (vga_hardware::shown), up to 3 away, whatever the pixels. Here each entry's channel may
// move instead to the DAC level nearest the mean of the pixels that use the entry, the level
// with the least squared difference from them; it moves only where that also brings them
// nearer relative to their brightness, (x - q)^2 / (x^2 + q^2 + c), as SSIM's luminance
// term weighs a difference: next to black a step of 4 counts far more than in the light, and
// an entry shared by black and dark pixels is not lifted into a grey that the black ones
// would show.
// The pixels keep their entries, so the squared difference of the picture can only fall.
#pragma once

#include "pictures.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixraw {

// Fed the same pixels twice: first for their means, then for the errors of each level.
class DacFit {
public:
    // `palette` holds colours as the DAC shows them; the entries before `first` (a fixed
    // background) are kept as they are.
    DacFit(std::vector<Colour> palette, std::size_t first);

    void add_to_mean(std::uint8_t entry, const Colour& pixel);
    // Between the two passes: the level nearest each channel's mean.
    void propose_levels();
    void add_to_errors(std::uint8_t entry, const Colour& pixel);

    // The palette with the channels moved where both measures fell or stayed.
    [[nodiscard]] std::vector<Colour> fitted() const;

private:
    struct Errors {
        double squared = 0;
        double relative = 0;

        void add(double pixel, double level);
    };
    struct Channel {
        double sum = 0;
        std::uint8_t proposed = 0;
        Errors now;
        Errors moved;
    };

    std::vector<Colour> palette_;
    std::size_t first_;
    std::vector<std::size_t> pixels_;             // for each entry
    std::vector<std::array<Channel, 3>> channels_;  // for each entry
};

// The DAC level (the 8-bit value the screen shows for one of its 64 values) nearest `value`.
std::uint8_t nearest_dac_level(double value);

}  // namespace pixraw
