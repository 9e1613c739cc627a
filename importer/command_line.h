// pixraw's command line: options anywhere (until "--"), then pairs of input and output
// names.
#pragma once

#include "reduce.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pixraw {

inline constexpr const char* usage =
    "usage: pixraw [options] <input.png> <output.raw> [<input.png> <output.raw> ...]";

struct CommandLine {
    Settings settings;                   // all but the palette, which is read later
    std::optional<std::string> palette;  // --palette: a file name, or "vga"
    std::vector<std::pair<std::string, std::string>> files;  // input, output
    bool help = false;
};

struct Parsed {
    std::optional<CommandLine> line;
    std::string error;  // one line, when there is no command line
};

Parsed parse_command_line(const std::vector<std::string>& args);

}  // namespace pixraw
