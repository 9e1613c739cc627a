#include "picture_file.h"

#include "files.h"
#include "hsi_raw_reader.h"
#include "image_import.h"
#include "inputs.h"
#include "reduce.h"
#include "resample.h"
#include "vga_hardware.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace preview {

namespace {

using pixhdr::ExitStatus;
using pixhdr::ReadResult;
using pixhdr::Refusal;
using Loaded = pixhdr::Refusable<LoadedPicture>;

constexpr int hsi_raw_first_byte = 'm';  // of its magic, mhwanh

// What pixview says of a file that is none of the pictures it shows.
constexpr const char* not_a_picture =
    "it is not a picture pixview shows: give an HSI Raw picture, or a PNG, GIF, BMP, PCX, TGA, JPEG, QOI or ILBM "
    "picture";

Refusal refused(const std::string& path, const std::string& reason)
{
    return {ExitStatus::cannot_convert, path + ": " + reason};
}

Refusal cannot_read(const std::string& path)
{
    return {ExitStatus::cannot_open, "cannot read " + path + ": " + std::strerror(errno)};
}

// The shown part of an HSI Raw picture whose header has been read: the palette scaled to
// 6 bits as pixhdr writes it, and the rows and columns the screen shows. Every row is read,
// so that a file shorter than its header says is refused; only one row is held at a time.
Loaded hsi_raw(const std::string& path, std::FILE* in, const pixhdr::RawHeader& header)
{
    if (!pixhdr::has_usable_dimensions(header))
        return refused(path, "this HSI Raw picture is " + std::to_string(header.width) + " x " +
                                 std::to_string(header.height) + " pixels with " + std::to_string(header.colors) +
                                 " colours: each must be 1 or more, and the colours at most 10922");
    LoadedPicture picture;
    picture.colours = header.colors;
    if (const auto note = pixraw::larger_than_screen({header.width, header.height},
                                                     "pixraw --fit 320x200 makes one that fits"))
        picture.note = path + " " + *note;
    switch (pixhdr::read_raw_palette(in, header, picture.palette)) {
    case ReadResult::complete: break;
    case ReadResult::ended: return refused(path, "this HSI Raw file ends inside its palette");
    case ReadResult::failed: return cannot_read(path);
    }
    for (std::uint8_t& value : picture.palette)
        value = vga_hardware::to_dac(value);

    const pixview::Placement columns = pixview::centred(header.width, vga_hardware::screen_width);
    const pixview::Placement rows = pixview::centred(header.height, vga_hardware::screen_height);
    picture.width = columns.length;
    picture.height = rows.length;
    picture.pixels.reserve(static_cast<std::size_t>(columns.length) * static_cast<std::size_t>(rows.length));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(header.width));
    for (int r = 0; r < header.height; ++r) {
        switch (pixhdr::read_raw_row(in, row)) {
        case ReadResult::complete: break;
        case ReadResult::ended:
            return refused(path, "this HSI Raw file ends in row " + std::to_string(r + 1) + " of its " +
                                     std::to_string(header.height) + ": it is shorter than its header says");
        case ReadResult::failed: return cannot_read(path);
        }
        if (r >= rows.picture_first && r < rows.picture_first + rows.length) {
            const auto first = row.begin() + columns.picture_first;
            picture.pixels.insert(picture.pixels.end(), first, first + columns.length);
        }
    }
    return picture;
}

// A PNG or any other picture pixraw reads, through pixraw's own reading and reduction, with
// the command line's settings.
Loaded converted(const std::string& path, std::FILE* in, const pixraw::CommandLine& line)
{
    const pixhdr::Refusable<pixraw::Settings> settings = pixraw::settings_of(line);
    if (!settings)
        return settings.refusal();
    pixhdr::Refusable<pixraw::Source> source = pixraw::import_picture(in, path, not_a_picture);
    if (!source)
        return source.refusal();
    pixhdr::Refusable<pixraw::Source> scaled = pixraw::scale_source(std::move(*source), line.scaling, path);
    if (!scaled)
        return scaled.refusal();
    std::vector<pixraw::Source> sources;
    sources.push_back(std::move(*scaled));

    pixhdr::Refusable<std::vector<pixraw::Picture>> reduced = pixraw::reduce(sources, *settings);
    if (!reduced)
        return refused(path, reduced.refusal().message);
    pixraw::Picture& shown = reduced->front();

    LoadedPicture picture;
    if (const auto note = pixraw::larger_than_screen({shown.width, shown.height}, "--fit 320x200 scales it to fit"))
        picture.note = path + " " + *note;
    picture.width = shown.width;
    picture.height = shown.height;
    picture.colours = static_cast<int>(shown.palette.size());
    for (const pixraw::Colour& colour : shown.palette)
        for (const std::uint8_t value : colour)
            picture.palette.push_back(vga_hardware::to_dac(value));
    picture.pixels = std::move(shown.pixels);
    return picture;
}

Loaded load(const std::string& path, const pixraw::CommandLine& line)
{
    pixhdr::Refusable<pixhdr::InputFile> opened = pixhdr::open_input(path);
    if (!opened)
        return opened.refusal();
    std::FILE* in = opened->get();
    // The first byte tells an HSI Raw file ('m') from the pictures pixraw converts (a PNG's
    // 0x89, a GIF's 'G', a BMP's 'B' and the others'); it is put back, so that a pipe is read
    // once from its start either way.
    const int first_byte = std::getc(in);
    if (first_byte == EOF && std::ferror(in) != 0)
        return cannot_read(path);
    if (first_byte != EOF && std::ungetc(first_byte, in) != first_byte)
        return cannot_read(path);
    if (first_byte != hsi_raw_first_byte)
        return converted(path, in, line);

    pixhdr::RawHeader header;
    const ReadResult head = pixhdr::read_raw_header(in, header);
    if (head == ReadResult::failed)
        return cannot_read(path);
    if (!pixhdr::has_raw_magic(header))
        return refused(path, not_a_picture);
    if (line.options > 0)
        return Refusal{ExitStatus::wrong_arguments,
                       path + " is an HSI Raw picture, shown as it is: the options are for converting a PNG or "
                              "another picture pixraw reads"};
    if (head == ReadResult::ended)
        return refused(path, "this HSI Raw file ends inside its header");
    return hsi_raw(path, in, header);
}

}  // namespace

pixhdr_picture LoadedPicture::view() const
{
    return {width, height, colours, palette.data(), pixels.data()};
}

pixhdr::Refusable<LoadedPicture> load_picture(const std::string& path, const pixraw::CommandLine& line)
{
    try {
        return load(path, line);
    } catch (const std::bad_alloc&) {
        return refused(path, pixraw::out_of_memory);
    }
}

}  // namespace preview
