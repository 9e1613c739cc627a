// Palettes for --palette: an HSI Raw file, an indexed PNG, a JASC-PAL (.pal) or GIMP (.gpl)
// palette file, told apart by their first bytes, or "vga" for the VGA BIOS's default
// 256 colours.
#pragma once

#include "png_import.h"

#include <optional>
#include <string>
#include <vector>

namespace pixraw {

struct PaletteFile {
    std::optional<std::vector<Colour>> colours;  // 1 to 256 entries, in the file's order
    int status = 0;                              // when there are none: 2 cannot open, 3 not a palette
    std::string message;                         // one line naming the file
};

PaletteFile read_palette_file(const std::string& name);

}  // namespace pixraw
