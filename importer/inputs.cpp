/*
 * Turns a parsed command line into settings and opens pictures for the importer; settings_of only
 * reads the palette and passes it to settings_with, so both ways in meet the same check.
 */
#include "inputs.h"

#include "files.h"
#include "image_import.h"
#include "palette_file.h"

#include <utility>

namespace pixraw {

pixhdr::Refusable<Settings> settings_of(const CommandLine& line)
{
    Settings settings = line.settings;
    if (!line.palette)
        return settings;
    pixhdr::Refusable<std::vector<Colour>> palette = read_palette_file(*line.palette);
    if (!palette)
        return palette.refusal();
    return settings_with(line, std::move(*palette));
}

pixhdr::Refusable<Settings> settings_with(const CommandLine& line, std::vector<Colour> palette)
{
    Settings settings = line.settings;
    // Index 0 goes to the transparent pixels, so one colour would leave none for the opaque ones;
    // two leave one.
    if (settings.transparent && palette.size() < 2)
        return pixhdr::Refusal{pixhdr::ExitStatus::wrong_arguments,
                               "--transparent needs a palette of 2 colours or more: index 0 is kept for the "
                               "transparent pixels"};
    settings.palette = std::move(palette);
    return settings;
}

pixhdr::Refusable<Source> read_picture_file(const std::string& path)
{
    // `input` owns the stream, so it has to stay in scope until import_picture returns.
    pixhdr::Refusable<pixhdr::InputFile> input = pixhdr::open_input(path);
    if (!input)
        return input.refusal();
    return import_picture(input->get(), path);  // read only: closing it afterwards loses nothing
}

}  // namespace pixraw
