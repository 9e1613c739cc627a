/*
 * Gathers, for each palette entry and channel, the sum of its pixels, then the errors of its
 * present level and of a proposed one, and picks between the two. The passes share channels_:
 * before propose_levels() has run, add_to_errors() would measure against a proposal of 0.
 */
#include "dac_fit.h"

#include "vga_hardware.h"

#include <cmath>
#include <utility>

namespace pixraw {

namespace {

// SSIM's constant for 8-bit values, (0.01 * 255)^2: what keeps its ratio finite at black.
constexpr double luminance_constant = 6.5025;

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): both are levels; the formula is symmetric but for the sign
void DacFit::Errors::add(double pixel, double level)
{
    const double difference = pixel - level;
    squared += difference * difference;
    // A step of 4 from black adds 16 / 22.5, about 0.71; from 200 to 204 it adds only about
    // 0.0002.
    relative += difference * difference / (pixel * pixel + level * level + luminance_constant);
}

std::uint8_t nearest_dac_level(double value)
{
    std::uint8_t best = 0;
    // The strict comparison keeps the lower DAC value on a tie.
    for (std::uint8_t dac = 1; dac <= vga_hardware::dac_max; ++dac)
        if (std::fabs(vga_hardware::from_dac(dac) - value) < std::fabs(vga_hardware::from_dac(best) - value))
            best = dac;
    return vga_hardware::from_dac(best);
}

DacFit::DacFit(std::vector<Colour> palette, std::size_t first)
    : palette_(std::move(palette)), first_(first), pixels_(palette_.size(), 0), channels_(palette_.size())
{
}

void DacFit::add_to_mean(std::uint8_t entry, const Colour& pixel)
{
    ++pixels_[entry];
    for (std::size_t c = 0; c < 3; ++c)
        channels_[entry][c].sum += pixel[c];
}

void DacFit::propose_levels()
{
    // An unused entry proposes its own colour, which avoids dividing by zero and leaves it
    // unchanged in fitted().
    for (std::size_t entry = 0; entry < palette_.size(); ++entry)
        for (std::size_t c = 0; c < 3; ++c)
            channels_[entry][c].proposed =
                pixels_[entry] == 0 ? palette_[entry][c]
                                    : nearest_dac_level(channels_[entry][c].sum / static_cast<double>(pixels_[entry]));
}

void DacFit::add_to_errors(std::uint8_t entry, const Colour& pixel)
{
    for (std::size_t c = 0; c < 3; ++c) {
        Channel& channel = channels_[entry][c];
        channel.now.add(pixel[c], palette_[entry][c]);
        channel.moved.add(pixel[c], channel.proposed);
    }
}

std::vector<Colour> DacFit::fitted() const
{
    std::vector<Colour> palette = palette_;
    for (std::size_t entry = first_; entry < palette.size(); ++entry)
        for (std::size_t c = 0; c < 3; ++c) {
            const Channel& channel = channels_[entry][c];
            // Pixels 0, 0 and 8 on an entry at 0, with 4 proposed: the squared error falls from 64
            // to 48, but the relative one rises from about 0.91 to 1.61, so the channel stays at
            // 0.
            if (channel.moved.squared <= channel.now.squared && channel.moved.relative <= channel.now.relative)
                palette[entry][c] = channel.proposed;
        }
    return palette;
}

}  // namespace pixraw
