/*
 * Reads a PNG or an HSI Raw file into palette indices and a 6-bit palette ready to be shown. load
 * opens the file, tells the format from its first bytes and passes the open stream on to png or
 * hsi_raw, while load_picture turns running out of memory into an ordinary refusal. Every path
 * ends in a Loaded: a picture with status 0, or no picture with a status and a message. The stream
 * is only read forwards, so hsi_raw must be called with the header already consumed, and png with
 * the first byte put back.
 */
#include "picture_file.h"

#include "hsi_raw.h"
#include "inputs.h"
#include "reduce.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

namespace preview {

namespace {

constexpr int png_first_byte = 0x89;  // of its signature, \x89PNG\r\n\x1A\n

// Closes the stream on every way out of load, exceptions included. unique_ptr does not call it for
// a null pointer, so a failed fopen needs no special case.
struct FileCloser {
    void operator()(std::FILE* file) const { static_cast<void>(std::fclose(file)); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Loaded refused(int status, std::string message)
{
    return {std::nullopt, status, std::move(message)};
}

// The shown part of an HSI Raw picture whose header has been read: the palette scaled to
// 6 bits as pixhdr writes it, and the rows and columns the screen shows. Every row is read,
// so that a file shorter than its header says is refused; only one row is held at a time.
Loaded hsi_raw(const std::string& path, std::FILE* in, const pixhdr::RawHeader& header)
{
    // The sizes come from the file and decide the allocations and reads below, so they are checked
    // before any is used.
    if (!pixhdr::has_usable_dimensions(header))
        return refused(pixraw::cannot_convert_input,
                       path + ": this HSI Raw picture is " + std::to_string(header.width) + " x " +
                           std::to_string(header.height) + " pixels with " + std::to_string(header.colors) +
                           " colours: each must be 1 or more, and the colours at most 10922");
    LoadedPicture picture;
    picture.colours = header.colors;
    picture.palette.resize(static_cast<std::size_t>(header.colors) * 3);
    if (std::fread(picture.palette.data(), 1, picture.palette.size(), in) != picture.palette.size())
        return refused(pixraw::cannot_convert_input, path + ": this HSI Raw file ends inside its palette");
    // Dropping the low two bits takes 0 to 255 down to 0 to 63: 130 becomes 32 and 255 becomes 63.
    for (std::uint8_t& value : picture.palette)
        value = static_cast<std::uint8_t>(value >> 2);

    const pixview::Placement columns = pixview::centred(header.width, vga::screen_width);
    const pixview::Placement rows = pixview::centred(header.height, vga::screen_height);
    picture.width = columns.length;
    picture.height = rows.length;
    picture.pixels.reserve(static_cast<std::size_t>(columns.length) * static_cast<std::size_t>(rows.length));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(header.width));
    for (int r = 0; r < header.height; ++r) {
        if (std::fread(row.data(), 1, row.size(), in) != row.size())
            return refused(pixraw::cannot_convert_input,
                           path + ": this HSI Raw file ends in row " + std::to_string(r + 1) + " of its " +
                               std::to_string(header.height) + ": it is shorter than its header says");
        // Rows outside the shown range are read and dropped. With picture_first 30 and length 200,
        // rows 30 to 229 are kept, each cut to its shown columns.
        if (r >= rows.picture_first && r < rows.picture_first + rows.length) {
            const auto first = row.begin() + columns.picture_first;
            picture.pixels.insert(picture.pixels.end(), first, first + columns.length);
        }
    }
    return {std::move(picture), 0, {}};
}

// A PNG through pixraw's own reading and reduction, with the command line's settings.
Loaded png(const std::string& path, std::FILE* in, const pixraw::CommandLine& line)
{
    pixraw::Refused why;
    const std::optional<pixraw::Settings> settings = pixraw::settings_of(line, why);
    if (!settings)
        return refused(why.status, why.message);
    std::vector<pixraw::Source> sources;
    auto source = pixraw::read_png(path, in, why);
    if (!source)
        return refused(why.status, why.message);
    sources.push_back(std::move(*source));

    pixraw::Reduction reduction = pixraw::reduce(sources, *settings);
    // An empty result means the reduction failed, so this must come before front() is called.
    if (reduction.pictures.empty())
        return refused(pixraw::cannot_convert_input, path + ": " + reduction.failure);
    pixraw::Picture& reduced = reduction.pictures.front();

    LoadedPicture picture;
    picture.width = reduced.width;
    picture.height = reduced.height;
    picture.colours = static_cast<int>(reduced.palette.size());
    // Flattens the colours to consecutive bytes, three for each entry, the layout hsi_raw reads
    // from its file.
    for (const pixraw::Colour& colour : reduced.palette)
        for (const std::uint8_t value : colour)
            picture.palette.push_back(static_cast<std::uint8_t>(value >> 2));
    picture.pixels = std::move(reduced.pixels);
    return {std::move(picture), 0, {}};
}

Loaded load(const std::string& path, const pixraw::CommandLine& line)
{
    std::error_code error;
    // On Linux fopen can open a folder for reading and only the first read fails, so folders are
    // refused here. With an error code the call does not throw: a missing path gives false, and
    // fopen then reports the reason.
    if (std::filesystem::is_directory(path, error))
        return refused(pixraw::cannot_open_input, "cannot open " + path + ": it is a folder");
    const File in(std::fopen(path.c_str(), "rb"));
    if (!in)
        return refused(pixraw::cannot_open_input, "cannot open " + path + ": " + std::strerror(errno));
    // The first byte tells a PNG (0x89) from an HSI Raw file ('m'); it is put back, so that a
    // pipe is read once from its start either way.
    const int first_byte = std::getc(in.get());
    if (first_byte == png_first_byte && std::ungetc(first_byte, in.get()) == first_byte)
        return png(path, in.get(), line);

    std::array<std::uint8_t, pixhdr::raw_header_size> bytes{};
    std::size_t got = 0;
    // The byte already taken goes in by hand and the rest follow it, so got counts both. An empty
    // file leaves got at 0 and is refused for having no magic.
    if (first_byte != EOF) {
        bytes[0] = static_cast<std::uint8_t>(first_byte);
        got = 1 + std::fread(bytes.data() + 1, 1, bytes.size() - 1, in.get());
    }
    const std::span<const std::uint8_t> first(bytes.data(), got);
    const pixhdr::RawHeader header = pixhdr::parse_raw_header(first);
    if (!pixhdr::has_raw_magic(header))
        return refused(pixraw::cannot_convert_input, path + ": it is neither a PNG nor an HSI Raw picture");
    // The order of these checks picks the message: a foreign file is named as such first, then
    // options are refused, and only then is a file with the right magic but a short header called
    // cut off.
    if (line.options > 0)
        return refused(pixraw::wrong_arguments, path + " is an HSI Raw picture, shown as it is: the options are for "
                                                       "converting a PNG");
    if (got < pixhdr::raw_header_size)
        return refused(pixraw::cannot_convert_input, path + ": this HSI Raw file ends inside its header");
    return hsi_raw(path, in.get(), header);
}

}  // namespace

// Passes pointers into this object's own vectors, so the object must outlive the view and its
// vectors must not be resized meanwhile.
pixview::Picture LoadedPicture::view() const
{
    return {width, height, colours, palette.data(), pixels.data()};
}

Loaded load_picture(const std::string& path, const pixraw::CommandLine& line)
{
    try {
        return load(path, line);
    } catch (const std::bad_alloc&) {
        return refused(pixraw::cannot_convert_input, path + ": " + pixraw::out_of_memory);
    }
}

}  // namespace preview
