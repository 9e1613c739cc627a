// pixraw's command line: options anywhere (until "--"; any other argument starting with
// '-' is one), then pairs of input and output names.
#pragma once

#include "geometry.h"
#include "reduce.h"
#include "refusal.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pixraw {

inline constexpr const char* usage =
    "usage: pixraw [options] <picture> <output.raw> [<picture> <output.raw> ...]";

// The options, one a line, for --help.
inline constexpr const char* options_help =
    "Options:\n"
    "  --colors N           at most N colours, 1 to 256 (default 256)\n"
    "  --no-dither          no dithering where colours are reduced (for pixel art)\n"
    "  --background RRGGBB  what transparency is composited onto (default 000000); index 0\n"
    "  --transparent        index 0 for pixels less than half opaque, and only for them\n"
    "  --palette FILE       map onto FILE's palette (HSI Raw, indexed PNG, .pal, .gpl), or vga\n"
    "  --fit WxH            scale to the largest size inside W x H that looks the same on the\n"
    "                       VGA's 4:3 screen (pixels 1.2 times as tall as wide); 320x200: the screen\n"
    "  --fill WxH           scale to cover W x H, and keep its middle\n"
    "  --square-pixels      with --fit or --fill: the screen's pixels taken as square\n"
    "  --crop X,Y,W,H       take the part W x H from column X, row Y (from 0) first\n"
    "  --filter F           how --fit and --fill scale: nearest or smooth (default: nearest for\n"
    "                       an indexed PNG, smooth for any other)\n";

// The options that write a file, which pixraw alone takes.
inline constexpr const char* output_options_help =
    "  --save-palette FILE  write the pictures' palette to FILE too: .pal (JASC-PAL) or .gpl (GIMP)\n";

struct CommandLine {
    Settings settings;                   // all but the palette, which is read later
    Scaling scaling;                     // --crop, --fit, --fill: applied as each input is read
    std::optional<std::string> palette;  // --palette: a file name, or "vga"
    std::optional<std::string> save_palette;  // --save-palette: a .pal or .gpl file to write
    std::vector<std::pair<std::string, std::string>> files;  // input, output
    std::vector<std::string> names;      // every name given, in order
    int options = 0;                     // how many options were given, --help aside
    bool help = false;
};

// pixraw's whole command line: the options, then pairs of names. A refusal has the status
// wrong_arguments.
pixhdr::Refusable<CommandLine> parse_command_line(const std::vector<std::string>& args);

// The options alone, for a program that takes pixraw's options with names of its own (the
// caller checks `names`); refusals point to `manual`, such as "pixraw(1)".
pixhdr::Refusable<CommandLine> parse_options(const std::vector<std::string>& args, const std::string& manual);

}  // namespace pixraw
