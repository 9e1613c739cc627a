/*
 * Turns picture files into reduced pictures. The settings are completed first with the palette
 * file, if one is given; then each input is decoded and scaled into a Source, and the sources go
 * to reduce() together. One convert() takes a picture that is already open, the other opens a list
 * of paths itself. Each step gives a value or a refusal, and the first refusal ends the conversion
 * with no partial result.
 */
#include "pixraw.h"

#include "hsi_raw.h"
#include "image_import.h"
#include "palette_file.h"
#include "picture_formats.h"
#include "reduce.h"
#include "resample.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pixraw {

namespace {

pixhdr::Refusal refused(const std::string& name, const std::string& reason)
{
    return {pixhdr::ExitStatus::cannot_convert, name + ": " + reason};
}

// The options' settings with their --palette file (or vga) read into them.
pixhdr::Refusable<Settings> settings_of(const CommandLine& options)
{
    if (!options.palette)
        return options.settings;
    pixhdr::Refusable<std::vector<Colour>> palette = read_palette_file(*options.palette);
    if (!palette)
        return palette.refusal();
    return settings_with(options, std::move(*palette));
}

// The picture read whole and scaled as `scaling` says; the file is closed once it is read.
pixhdr::Refusable<Source> read_scaled(OpenedPicture picture, const Scaling& scaling)
{
    // open_picture() leaves the format null instead of refusing, so is_hsi_raw() can still be
    // asked of such a picture; the refusal comes only here.
    if (picture.format == nullptr)
        return refused(picture.name, not_a_picture());
    // The first bytes have already been taken from the stream, so the importer is given both them
    // and the file, which stands just past them.
    pixhdr::Refusable<Source> source =
        import_image(*picture.format, std::move(picture.first), picture.file.get(), picture.name);
    picture.file.reset();  // read only: closing it loses nothing
    if (!source)
        return source.refusal();
    return scale_source(std::move(*source), scaling, picture.name);
}

std::string note_for(const Source& scaled, const std::string& name)
{
    const auto note = larger_than_screen({scaled.width, scaled.height}, "--fit 320x200 scales it to fit");
    return note ? name + " " + *note : std::string();
}

}  // namespace

pixhdr::Refusable<Settings> settings_with(const CommandLine& options, std::vector<Colour> palette)
{
    Settings settings = options.settings;
    // Index 0 would take the only colour of a one-colour palette and leave none for opaque pixels;
    // two colours leave one. settings_of() gets here only when --palette is given.
    if (settings.transparent && palette.size() < 2)
        return pixhdr::Refusal{pixhdr::ExitStatus::wrong_arguments,
                               "--transparent needs a palette of 2 colours or more: index 0 is kept for the "
                               "transparent pixels"};
    settings.palette = std::move(palette);
    return settings;
}

bool OpenedPicture::is_hsi_raw() const
{
    return pixhdr::starts_with_raw_magic(first);
}

pixhdr::Refusable<OpenedPicture> open_picture(const std::string& path)
{
    pixhdr::Refusable<pixhdr::InputFile> input = pixhdr::open_input(path);
    if (!input)
        return input.refusal();
    OpenedPicture picture{path, std::move(*input), {}, nullptr};
    if (!pixhdr::read_up_to(picture.file.get(), picture.first, format_bytes))
        return pixhdr::Refusal{pixhdr::ExitStatus::cannot_open, "cannot read " + path + ": " + std::strerror(errno)};
    picture.format = format_of(picture.first);
    return picture;
}

pixhdr::Refusable<Converted> convert(OpenedPicture picture, const CommandLine& options)
{
    const pixhdr::Refusable<Settings> settings = settings_of(options);
    if (!settings)
        return settings.refusal();
    // Copied before the picture is moved away, as the note and the refusal below still need it.
    const std::string name = picture.name;
    pixhdr::Refusable<Source> scaled = read_scaled(std::move(picture), options.scaling);
    if (!scaled)
        return scaled.refusal();
    const std::string note = note_for(*scaled, name);
    std::vector<Source> sources;
    sources.push_back(std::move(*scaled));
    pixhdr::Refusable<std::vector<Picture>> reduced = reduce(sources, *settings);
    // Only one source went in, so the message can name its file; the status becomes cannot_convert
    // whatever reduce() gave.
    if (!reduced)
        return refused(name, reduced.refusal().message);
    return Converted{std::move(reduced->front()), note};
}

pixhdr::Refusable<std::vector<Converted>> convert(const std::vector<std::string>& paths, const CommandLine& options)
{
    const pixhdr::Refusable<Settings> settings = settings_of(options);
    if (!settings)
        return settings.refusal();
    std::vector<Source> sources;
    std::vector<std::string> notes;
    // Each file is closed before the next is opened, but all the scaled sources stay in memory
    // until the reduction.
    for (const std::string& path : paths) {
        pixhdr::Refusable<OpenedPicture> opened = open_picture(path);
        if (!opened)
            return opened.refusal();
        pixhdr::Refusable<Source> scaled = read_scaled(std::move(*opened), options.scaling);
        if (!scaled)
            return scaled.refusal();
        notes.push_back(note_for(*scaled, path));
        sources.push_back(std::move(*scaled));
    }
    pixhdr::Refusable<std::vector<Picture>> reduced = reduce(sources, *settings);
    if (!reduced)
        return reduced.refusal();
    std::vector<Converted> converted;
    // Pairs pictures and notes by index, which relies on reduce() giving one picture for each
    // source, in the same order.
    for (std::size_t i = 0; i < paths.size(); ++i)
        converted.push_back({std::move((*reduced)[i]), std::move(notes[i])});
    return converted;
}

}  // namespace pixraw
