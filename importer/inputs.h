// What pixraw reads before it reduces: the --palette file turned into settings, and each
// input PNG. Every refusal is one line naming the file, with pixraw's exit status, so that
// another program taking pixraw's options (pixview) refuses in the same words.
#pragma once

#include "command_line.h"
#include "png_import.h"
#include "reduce.h"

#include <cstdio>
#include <optional>
#include <string>

namespace pixraw {

enum ExitStatus : int {
    converted = 0,
    wrong_arguments = 1,
    cannot_open_input = 2,
    cannot_convert_input = 3,
    cannot_write_output = 4,
};

struct Refused {
    int status = 0;
    std::string message;  // one line, without the program's name
};

// The command line's settings with its --palette file (or vga) read into them.
std::optional<Settings> settings_of(const CommandLine& line, Refused& refused);

// The PNG at `path`, read whole.
std::optional<Source> read_png_file(const std::string& path, Refused& refused);

// The PNG that `in` reads from its first byte, named `path` in a refusal.
std::optional<Source> read_png(const std::string& path, std::FILE* in, Refused& refused);

// What pixraw says when a picture needs more memory than there is.
inline constexpr const char* out_of_memory =
    "there is not enough memory for these pictures: scale them down or convert them one at a time";

}  // namespace pixraw
