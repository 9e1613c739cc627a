// What pixraw reads before it reduces: the --palette file turned into settings, and each
// input picture. Every refusal is one line naming the file, with pixraw's exit status, so that
// another program taking pixraw's options (pixview) refuses in the same words.
#pragma once

#include "command_line.h"
#include "png_import.h"
#include "reduce.h"
#include "refusal.h"

#include <string>
#include <vector>

namespace pixraw {

// The command line's settings with its --palette file (or vga) read into them.
pixhdr::Refusable<Settings> settings_of(const CommandLine& line);

// The same with the --palette already read: `palette` stands for the file it names.
pixhdr::Refusable<Settings> settings_with(const CommandLine& line, std::vector<Colour> palette);

// The picture at `path` (a PNG, GIF, BMP, PCX, TGA, JPEG, QOI or ILBM), read whole.
pixhdr::Refusable<Source> read_picture_file(const std::string& path);

}  // namespace pixraw
