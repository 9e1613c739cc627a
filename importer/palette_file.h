// Palettes for --palette: an HSI Raw file, an indexed PNG (or GIF, BMP, PCX, TGA, ILBM), a
// JASC-PAL (.pal) or GIMP (.gpl) palette file, told apart by their first bytes, or "vga" for the VGA BIOS's default
// 256 colours.
#pragma once

#include "pictures.h"
#include "refusal.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pixraw {

// 1 to 256 entries, in the file's order; a refusal names the file (cannot_open,
// cannot_convert).
pixhdr::Refusable<std::vector<Colour>> read_palette_file(const std::string& name);

// The same for a palette file that `in` reads from its first byte (one held in memory);
// `name` names it in a refusal.
pixhdr::Refusable<std::vector<Colour>> read_palette(std::FILE* in, const std::string& name);

}  // namespace pixraw
