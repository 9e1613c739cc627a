// pixraw's library, its one way in for the programs that convert pictures as pixraw does
// (pixraw, pixview, the build's picture sources): pixraw's options (command_line.h), the
// pictures (pictures.h), the formats it reads (picture_formats.h), and convert(), which reads a
// picture, scales it and reduces its colours, as pixraw does.
//
//     pixhdr::Refusable<pixraw::CommandLine> options = pixraw::parse_options(args, "pixraw(1)");
//     pixhdr::Refusable<pixraw::OpenedPicture> opened = pixraw::open_picture("logo.png");
//     if (opened && !opened->is_hsi_raw()) {
//         pixhdr::Refusable<pixraw::Converted> converted = pixraw::convert(std::move(*opened), *options);
//         // converted->picture: its palette (8-bit red, green, blue) and a palette index a pixel
//     }
//
// Every refusal is one line naming the file, with pixraw's exit status (refusal.h).
#pragma once

#include "command_line.h"
#include "files.h"
#include "picture_formats.h"
#include "pictures.h"
#include "reduce.h"
#include "refusal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pixraw {

// A picture file opened, and its first bytes read: enough to tell its format, and no more, so
// that a pipe is read once from its start whatever it holds.
struct OpenedPicture {
    std::string name;
    pixhdr::InputFile file;            // read up to just past `first`
    std::vector<std::uint8_t> first;   // its first format bytes (all of it, if shorter)
    const PictureFormat* format = nullptr;  // the format pixraw reads it in; nullptr for none

    // It starts with an HSI Raw file's magic: a picture that pixraw does not convert, shown or
    // taken as it is by the programs that take HSI Raw pictures.
    bool is_hsi_raw() const;
};

// The picture at `path`, opened; a refusal names it (cannot_open, status 2).
pixhdr::Refusable<OpenedPicture> open_picture(const std::string& path);

// A picture converted, and the note for one larger than the screen (which shows its middle
// only), "<name> is 400 x 260 pixels: ...", or empty.
struct Converted {
    Picture picture;
    std::string note;
};

// The opened picture read (a file of no format pixraw reads is refused, an HSI Raw file
// included), then cropped and scaled as `options` say, and reduced to its palette with
// `options`' settings (its --palette file is read first). A refusal names the file.
pixhdr::Refusable<Converted> convert(OpenedPicture picture, const CommandLine& options);

// The options' settings with their --palette already read: `palette` stands for the file it
// names (pixstudio reads one from the bytes a page sent). A refusal is pixraw's.
pixhdr::Refusable<Settings> settings_with(const CommandLine& options, std::vector<Colour> palette);

// pixraw's run: the pictures at `paths` read and scaled in turn (only one held at its full
// size), then all reduced to one palette; one for each path, in order. A refusal in reading
// one names it; one in reducing them together does not.
pixhdr::Refusable<std::vector<Converted>> convert(const std::vector<std::string>& paths, const CommandLine& options);

}  // namespace pixraw
