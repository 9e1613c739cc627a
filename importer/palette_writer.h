// --save-palette: the palette that pixraw gives its pictures, written as a JASC-PAL (.pal)
// or GIMP (.gpl) palette so that an artist can paint with it, and that --palette reads
// back to the very same colours in the same order (palette_file.h).
#pragma once

#include "pictures.h"

#include <optional>
#include <string>
#include <vector>

namespace pixraw {

enum class PaletteFormat { jasc, gimp };

// The format that a name's extension asks for (.pal or .gpl, in any case), or nothing.
std::optional<PaletteFormat> palette_format_of(const std::string& name);

// The palette file's text: each entry's 8-bit bytes, as the HSI Raw file holds them. A
// JASC-PAL file has its customary CR LF line ends; a GIMP palette is named after `name`.
std::string palette_file_text(const std::vector<Colour>& palette, PaletteFormat format, const std::string& name);

}  // namespace pixraw
