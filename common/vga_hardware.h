// What every part of the system knows about the VGA: mode 13h's screen, the two video
// modes the programs set, and the DAC, whose registers hold 6 bits a colour.
//
// A picture file's palette has 8-bit bytes. Into the DAC goes each byte's top six bits
// (v >> 2); the DAC's output shows a 6-bit value d as the 8-bit level (d << 2) | (d >> 4),
// so that 0 stays black and 63 is full brightness.
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include <stdint.h>

namespace vga_hardware {

constexpr int screen_width = 320;  // mode 13h: one byte per pixel, 320 to a row
constexpr int screen_height = 200;
constexpr unsigned long display_bytes = 64000;  // screen_width * screen_height, at A000:0000
constexpr int dac_registers = 256;

constexpr uint8_t mode_320x200x256 = 0x13;
constexpr uint8_t mode_80x25_text = 0x03;

constexpr uint8_t dac_max = 63;

// A palette byte (0-255) as the DAC value that stands for it.
constexpr uint8_t to_dac(uint8_t value)
{
    return static_cast<uint8_t>(value >> 2);
}

// A DAC value (0-63) as the 8-bit level the screen shows for it.
constexpr uint8_t from_dac(uint8_t dac)
{
    return static_cast<uint8_t>((dac & dac_max) << 2 | (dac & dac_max) >> 4);
}

// A palette byte as the screen shows it, once it has been through the DAC.
constexpr uint8_t shown(uint8_t value)
{
    return from_dac(to_dac(value));
}

// The 256 DAC registers as the VGA BIOS loads them when it sets mode 13h: red, green and
// blue, 6 bits each.
extern const uint8_t default_palette[dac_registers][3];

}  // namespace vga_hardware
