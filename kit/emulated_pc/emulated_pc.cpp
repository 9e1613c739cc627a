/*
 * Keeps the emulated screen and keyboard. Changes to the mode, the DAC or display memory raise one
 * shared flag, which the platform reads and clears to learn whether to draw again. Key bytes pass
 * through a queue, apart from the table of held keys, so neither affects the other.
 */
#include "emulated_pc.h"

#include <algorithm>
#include <utility>

namespace emulated_pc {

DacRegister default_register(std::size_t index)
{
    const std::uint8_t* rgb = vga_hardware::default_palette[index];
    return {rgb[0], rgb[1], rgb[2]};
}

Machine::Machine()
{
    load_default_palette();
}

void Machine::load_default_palette()
{
    // Leaves screen_changed_ alone: it starts out true for the constructor, and set_video_mode
    // raises it itself.
    for (std::size_t reg = 0; reg < dac_.size(); ++reg)
        dac_[reg] = default_register(reg);
}

void Machine::set_video_mode(std::uint8_t mode)
{
    mode_ = mode;
    if (mode == vga_hardware::mode_320x200x256) {
        display_.fill(0);
        load_default_palette();
    }
    screen_changed_ = true;
}

void Machine::load_dac_block(std::uint16_t first, std::uint16_t count, const unsigned char* rgb)
{
    // Added as int, so the sum can't wrap at 16 bits. With first 250 and count 10, end is 256 and
    // six registers are loaded.
    const int end = std::min(int{first} + int{count}, vga_hardware::dac_registers);
    for (int reg = first; reg < end; ++reg, rgb += 3)
        dac_[static_cast<std::size_t>(reg)] = {static_cast<std::uint8_t>(rgb[0] & 0x3F),
                                               static_cast<std::uint8_t>(rgb[1] & 0x3F),
                                               static_cast<std::uint8_t>(rgb[2] & 0x3F)};
    screen_changed_ = true;
}

void Machine::store(std::uint16_t offset, std::uint8_t index)
{
    // A 16-bit offset can reach 65535, past the array; a dropped store doesn't raise the flag
    // either.
    if (offset >= vga_hardware::display_bytes)
        return;
    display_[offset] = index;
    screen_changed_ = true;
}

void Machine::queue_key_bytes(std::span<const std::uint8_t> bytes)
{
    keys_.insert(keys_.end(), bytes.begin(), bytes.end());
}

std::uint8_t Machine::read_key()
{
    if (keys_.empty())
        return 0;
    // An extended key takes two calls, and its first byte is a real 0.
    const std::uint8_t byte = keys_.front();
    keys_.pop_front();
    return byte;
}

void Machine::set_key_held(std::uint8_t scan_code, bool held)
{
    if (scan_code < held_.size())
        held_[scan_code] = held;
}

bool Machine::take_screen_change()
{
    // Reads and clears in one step, so changes made before the call are reported once, together.
    return std::exchange(screen_changed_, false);
}

}  // namespace emulated_pc
