// pixstudio's one way into pixraw's and pixhdr's libraries: a picture read from memory as
// pixraw reads it from a file, pixraw's options applied to it by pixraw's own parser, scaler
// and colour reduction, and the files the tools would write, made in memory by the tools'
// own writers. What the page previews is what pixraw and pixhdr give.
#pragma once

#include "pixraw.h"
#include "reduce.h"
#include "refusal.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace studio {

// A picture file held in memory, read as pixraw reads one from disk; `name` names it in a
// refusal.
pixhdr::Refusable<pixraw::Source> decode_picture(std::span<const std::uint8_t> file, const std::string& name);

// A picture file named on the command line.
pixhdr::Refusable<pixraw::Source> read_picture(const std::string& path);

// A palette file held in memory (for --palette), read as pixraw reads one from disk.
struct PaletteFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// pixraw's options (its arguments, without names) as pixraw's parser reads them, with the
// --palette read: "vga", or `palette` for any other name. A refusal is pixraw's.
struct Options {
    pixraw::CommandLine line;
    pixraw::Settings settings;
};
pixhdr::Refusable<Options> read_options(const std::vector<std::string>& arguments, const PaletteFile* palette);

// The source as the options crop and scale it; `name` names it in a refusal.
pixhdr::Refusable<pixraw::Source> scaled(const pixraw::Source& source, const Options& options, const std::string& name);

// The scaled source's colours reduced as pixraw reduces a picture of its own.
pixhdr::Refusable<pixraw::Picture> reduced(const pixraw::Source& scaled, const Options& options);

// The files: the HSI Raw picture pixraw writes, the header pixhdr writes from it, and the
// palette --save-palette writes (a .pal or .gpl name).
std::vector<std::uint8_t> raw_file(const pixraw::Picture& picture);
std::string header_file(const pixraw::Picture& picture);
std::string palette_file(const pixraw::Picture& picture, const std::string& name);

// pixraw's refusal as pixraw prints it: "pixraw: <message>".
std::string pixraw_line(const pixhdr::Refusal& refusal);

}  // namespace studio
