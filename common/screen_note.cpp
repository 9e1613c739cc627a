/*
 * Compares a picture's size with the screen's and words the note from both.
 */
#include "screen_note.h"

#include "vga_hardware.h"

namespace pixhdr {

std::optional<std::string> larger_than_screen_note(int width, int height, const std::string& advice)
{
    // Exceeding one side is enough: 320 x 201 gets a note, exactly 320 x 200 none.
    if (width <= vga_hardware::screen_width && height <= vga_hardware::screen_height)
        return std::nullopt;
    return "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, larger than the " +
           std::to_string(vga_hardware::screen_width) + " x " + std::to_string(vga_hardware::screen_height) +
           " screen, which shows its middle: " + advice;
}

}  // namespace pixhdr
