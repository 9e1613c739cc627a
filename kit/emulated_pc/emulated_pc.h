// The state of an emulated PC's screen and keyboard, as the viewer's PC services see it:
// 64000 bytes of mode-13h display memory, the 256 registers of the VGA DAC, the video
// mode, the queue of bytes that the DOS console input hands out and the keys held down. A platform shows this
// state somewhere (a window, a terminal) and feeds it keys; the rules of the PC live here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "vga_hardware.h"

namespace emulated_pc {

struct DacRegister {
    std::uint8_t red = 0;    // 0-63
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const DacRegister&, const DacRegister&) = default;
};

// The register that the VGA BIOS loads at `index` (0-255) when it sets mode 13h.
DacRegister default_register(std::size_t index);

// A register's colour as the screen shows it, as 0xAARRGGBB.
constexpr std::uint32_t to_argb(DacRegister r)
{
    return 0xFF000000u | std::uint32_t{vga_hardware::from_dac(r.red)} << 16 | std::uint32_t{vga_hardware::from_dac(r.green)} << 8 |
           vga_hardware::from_dac(r.blue);
}

class Machine {
public:
    Machine();

    // Mode 13h clears display memory to 0 and loads the default palette. Any other mode
    // blanks the screen: nothing of display memory is shown.
    void set_video_mode(std::uint8_t mode);
    std::uint8_t video_mode() const { return mode_; }
    bool shows_graphics() const { return mode_ == vga_hardware::mode_320x200x256; }

    // Registers past the last one are not there; values are kept to 6 bits as a DAC does.
    void load_dac_block(std::uint16_t first, std::uint16_t count, const unsigned char* rgb);
    const std::array<DacRegister, vga_hardware::dac_registers>& dac() const { return dac_; }

    // Offsets past the 64000 shown bytes change nothing on screen and are dropped.
    void store(std::uint16_t offset, std::uint8_t index);
    std::span<const std::uint8_t, vga_hardware::display_bytes> display() const { return display_; }

    // The console input: bytes as DOS delivers them, first in, first out.
    void queue_key_bytes(std::span<const std::uint8_t> bytes);
    bool key_waiting() const { return !keys_.empty(); }
    std::uint8_t read_key();  // 0 when nothing is queued; callers test key_waiting() first
    std::size_t queued_key_bytes() const { return keys_.size(); }

    // The keyboard's held keys, by set-1 scan code (1 to 127): the platform presses and
    // releases them as its make and break codes (or what stands for them) come.
    void set_key_held(std::uint8_t scan_code, bool held);
    bool key_held(std::uint8_t scan_code) const { return scan_code < held_.size() && held_[scan_code]; }
    void release_all_keys() { held_.fill(false); }

    // True once after anything visible changed (mode, DAC or display memory), so that a
    // platform presents only when there is something new to show.
    bool take_screen_change();

private:
    void load_default_palette();

    std::uint8_t mode_ = vga_hardware::mode_80x25_text;
    std::array<DacRegister, vga_hardware::dac_registers> dac_{};
    std::array<std::uint8_t, vga_hardware::display_bytes> display_{};
    std::deque<std::uint8_t> keys_;
    std::array<bool, 128> held_{};
    bool screen_changed_ = true;
};

}  // namespace emulated_pc
