/*
 * Turns a path and the parsed command line into a LoadedPicture, or into a refusal that carries a
 * status and a message. load_picture guards load against running out of memory, and load picks one
 * of two routes by the file's first bytes: hsi_raw reads and crops the rows itself, while
 * converted hands the opened file to pixraw. Both routes end in the same form, with one byte per
 * pixel and a flat palette passed through to_dac, so view can describe either to the display
 * sequence.
 */
#include "picture_file.h"

#include "files.h"
#include "hsi_raw_reader.h"
#include "pixraw.h"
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

// What pixview says of a file that is none of the pictures it shows.
std::string not_a_picture()
{
    return "it is not a picture pixview shows: give an HSI Raw picture, or a " + pixraw::format_names() + " picture";
}

Refusal refused(const std::string& path, const std::string& reason)
{
    return {ExitStatus::cannot_convert, path + ": " + reason};
}

// Call this straight after the failed read: the reason comes from errno, which a later library
// call may change. A file that merely ends early sets no errno, so it goes through refused
// instead.
Refusal cannot_read(const std::string& path)
{
    return {ExitStatus::cannot_open, "cannot read " + path + ": " + std::strerror(errno)};
}

// The shown part of an HSI Raw picture whose header has been read: the palette scaled to
// 6 bits as pixhdr writes it, and the rows and columns the screen shows. Every row is read,
// so that a file shorter than its header says is refused; only one row is held at a time.
Loaded hsi_raw(const std::string& path, std::FILE* in, const pixhdr::RawHeader& header)
{
    // Checked before anything is sized by the header, since the palette read, the row buffer and
    // the placements all rely on these numbers.
    if (!pixhdr::has_usable_dimensions(header))
        return refused(path, "this HSI Raw picture is " + std::to_string(header.width) + " x " +
                                 std::to_string(header.height) + " pixels with " + std::to_string(header.colors) +
                                 " colours: each must be 1 or more, and the colours at most " +
                                 std::to_string(pixhdr::raw_most_colors));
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
    // The buffer's size is the only thing that tells read_raw_row how many bytes make a row, so it
    // has the file's full width, not the shown width.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(header.width));
    for (int r = 0; r < header.height; ++r) {
        switch (pixhdr::read_raw_row(in, row)) {
        case ReadResult::complete: break;
        case ReadResult::ended:
            // r counts from 0 and the message from 1: a file cut off after 150 whole rows is said
            // to end in row 151.
            return refused(path, "this HSI Raw file ends in row " + std::to_string(r + 1) + " of its " +
                                     std::to_string(header.height) + ": it is shorter than its header says");
        case ReadResult::failed: return cannot_read(path);
        }
        // With picture_first 20 and length 200, rows 20 to 219 are kept; the others are read and
        // dropped.
        if (r >= rows.picture_first && r < rows.picture_first + rows.length) {
            const auto first = row.begin() + columns.picture_first;
            picture.pixels.insert(picture.pixels.end(), first, first + columns.length);
        }
    }
    return picture;
}

// A picture pixraw reads, converted as pixraw converts it with the command line's options.
Loaded converted(pixraw::OpenedPicture opened, const pixraw::CommandLine& line)
{
    pixhdr::Refusable<pixraw::Converted> converted = pixraw::convert(std::move(opened), line);
    if (!converted)
        return converted.refusal();
    pixraw::Picture& shown = converted->picture;
    LoadedPicture picture;
    picture.note = converted->note;
    picture.width = shown.width;
    picture.height = shown.height;
    picture.colours = static_cast<int>(shown.palette.size());
    // Flattens the colours in index order, so that entry n starts at byte n * 3.
    for (const pixraw::Colour& colour : shown.palette)
        for (const std::uint8_t value : colour)
            picture.palette.push_back(vga_hardware::to_dac(value));
    picture.pixels = std::move(shown.pixels);
    return picture;
}

Loaded load(const std::string& path, const pixraw::CommandLine& line)
{
    pixhdr::Refusable<pixraw::OpenedPicture> opened = pixraw::open_picture(path);
    if (!opened)
        return opened.refusal();
    if (!opened->is_hsi_raw()) {
        // A null format means pixraw did not recognise the file either, so this must be ruled out
        // before converting.
        if (opened->format == nullptr)
            return refused(path, not_a_picture());
        return converted(std::move(*opened), line);
    }
    if (line.options > 0)
        return Refusal{ExitStatus::wrong_arguments,
                       path + " is an HSI Raw picture, shown as it is: the options are for converting a PNG or "
                              "another picture pixraw reads"};
    // The rest of the header, after the first bytes that told the format.
    std::vector<std::uint8_t> head = std::move(opened->first);
    // Borrowed: opened still owns the file and has to live until hsi_raw has read the last row.
    std::FILE* in = opened->file.get();
    // Tops head up to the header's size. False means a read error; a short file shows only in
    // head's size, tested next.
    if (!pixhdr::read_up_to(in, head, pixhdr::raw_header_size))
        return cannot_read(path);
    if (head.size() < pixhdr::raw_header_size)
        return refused(path, "this HSI Raw file ends inside its header");
    return hsi_raw(path, in, pixhdr::parse_raw_header(head));
}

}  // namespace

pixhdr_picture LoadedPicture::view() const
{
    // The result points into this object's vectors, so it is valid only while the LoadedPicture
    // lives and they are unchanged.
    return {width, height, colours, palette.data(), pixels.data(), nullptr, 0};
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
