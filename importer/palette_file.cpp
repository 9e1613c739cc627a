#include "palette_file.h"

#include "files.h"
#include "hsi_raw_reader.h"
#include "image_import.h"
#include "picture_formats.h"
#include "vga_hardware.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <new>
#include <sstream>
#include <string_view>

namespace pixraw {

namespace {

constexpr std::size_t most_entries = 256;  // a pixel is one byte

// How much of a palette file is read: what its kind needs for 256 entries, so that a file
// that is far larger (or a pipe that never ends) costs no more memory than a real palette.
// The kind is told by the first bytes, which every kind holds (a TGA by its whole header).
constexpr std::size_t kind_bytes = format_bytes;
// An HSI Raw file: its header and a palette of at most 256 entries; its pixels are not read.
constexpr std::size_t hsi_raw_bytes = pixhdr::raw_header_size + most_entries * 3;
// A JASC-PAL or GIMP palette: 256 lines of "R G B name" take a few kilobytes; 1 MiB leaves
// room for long names and comments.
constexpr std::size_t text_bytes = std::size_t{1} << 20;
// An indexed PNG within pixraw's own picture limit: at most 4096 x 4096 pixels of one byte,
// which deflate stores in barely more than 16 MiB however they look; twice that leaves room
// for small chunks and metadata. The same for an indexed picture in the other formats.
constexpr std::size_t png_bytes = 2 * most_pixels;

using PaletteFile = pixhdr::Refusable<std::vector<Colour>>;

pixhdr::Refusal refused(const std::string& name, const std::string& reason)
{
    return {pixhdr::ExitStatus::cannot_convert, name + ": " + reason};
}

pixhdr::Refusal too_many(const std::string& name, long count)
{
    return refused(name, "the palette has " + std::to_string(count) + " colours, and a picture can use at most 256");
}

PaletteFile checked(const std::string& name, std::vector<Colour> colours)
{
    if (colours.empty())
        return refused(name, "the palette has no colours");
    return colours;
}

// The VGA BIOS's colours as 8-bit bytes that pixhdr's >> 2 turns back into the very DAC
// values.
std::vector<Colour> vga_palette()
{
    std::vector<Colour> colours;
    for (const auto& rgb : vga_hardware::default_palette)
        colours.push_back({vga_hardware::from_dac(rgb[0]), vga_hardware::from_dac(rgb[1]), vga_hardware::from_dac(rgb[2])});
    return colours;
}

pixhdr::Refusal cannot_read(const std::string& name)
{
    return {pixhdr::ExitStatus::cannot_open, "cannot read " + name + ": " + std::strerror(errno)};
}

pixhdr::Refusal no_memory(const std::string& name)
{
    return refused(name, "there is not enough memory to read this palette");
}

// A stream over bytes in memory, for the readers that take one.
pixhdr::InputFile memory_stream(std::string& bytes)
{
    return pixhdr::InputFile(fmemopen(bytes.data(), bytes.size(), "rb"));
}

PaletteFile hsi_raw(const std::string& name, std::string& bytes)
{
    const pixhdr::InputFile in = memory_stream(bytes);
    if (!in)
        return no_memory(name);
    pixhdr::RawHeader header;
    if (pixhdr::read_raw_header(in.get(), header) != pixhdr::ReadResult::complete)
        return refused(name, "this HSI Raw file ends inside its header");
    if (header.colors < 1)
        return refused(name, "this HSI Raw file's header gives " + std::to_string(header.colors) +
                                 " colours, and a palette has 1 to 256");
    if (static_cast<std::size_t>(header.colors) > most_entries)
        return too_many(name, header.colors);
    std::vector<std::uint8_t> palette;
    if (pixhdr::read_raw_palette(in.get(), header, palette) != pixhdr::ReadResult::complete)
        return refused(name, "this HSI Raw file ends inside its palette");
    std::vector<Colour> colours(static_cast<std::size_t>(header.colors));
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    return colours;
}

// An indexed picture in a format pixraw reads (`format`).
PaletteFile indexed_picture(const std::string& name, std::string& bytes, bool longer, const PictureFormat& format)
{
    const std::string kind(format.name);
    if (longer)
        return refused(name, "this " + kind + " is larger than " + std::to_string(png_bytes >> 20) +
                                 " MiB, more than an indexed picture of " + std::to_string(most_pixels_side) + " x " +
                                 std::to_string(most_pixels_side) + " pixels takes");
    const pixhdr::InputFile in = memory_stream(bytes);
    if (!in)
        return no_memory(name);
    pixhdr::Refusable<Source> imported = import_picture(in.get(), name);
    if (!imported)
        return imported.refusal();
    if (!imported->indexed)
        return refused(name, format.name == "PNG"
                                 ? std::string("this PNG is grey or truecolour, not indexed: give an indexed PNG")
                                 : "this " + kind + " is truecolour, not indexed: give an indexed picture");
    return checked(name, std::move(imported->indexed->palette));
}

// Three whole numbers from 0 to 255 at the start of the line; anything after them (a
// colour name) is allowed.
std::optional<Colour> colour_line(const std::string& line)
{
    std::istringstream numbers(line);
    Colour colour{};
    for (std::uint8_t& channel : colour) {
        int value = -1;
        if (!(numbers >> value) || value < 0 || value > 255)
            return std::nullopt;
        channel = static_cast<std::uint8_t>(value);
    }
    const int next = numbers.peek();
    if (next != std::char_traits<char>::eof() && next != ' ' && next != '\t')
        return std::nullopt;
    return colour;
}

// The lines of a text palette; the file has more than `text` when `longer`, so that its last
// line, cut where reading stopped, is left out.
std::vector<std::string> lines_of(std::string_view text, bool longer)
{
    if (longer)
        text = text.substr(0, text.rfind('\n') + 1);
    std::vector<std::string> lines;
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string_view trimmed(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    return line.substr(start, line.find_last_not_of(" \t") - start + 1);
}

std::string bad_line(std::size_t number)
{
    return "line " + std::to_string(number) + " is not a colour (red, green, blue from 0 to 255)";
}

pixhdr::Refusal too_large(const std::string& name)
{
    return refused(name, "this palette file is larger than " + std::to_string(text_bytes >> 20) +
                             " MiB, far more than 256 colours take");
}

// The colour count on line 3 of a JASC-PAL file: a whole number, spaces around it allowed.
std::optional<long> count_line(std::string_view line)
{
    line = trimmed(line);
    long count = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), count);
    if (line.empty() || error != std::errc() || end != line.data() + line.size())
        return std::nullopt;
    return count;
}

// JASC-PAL: the magic line, a version line (0100), the count, then one "R G B" line each.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
PaletteFile jasc(const std::string& name, const std::string& text, bool longer)
{
    const std::vector<std::string> lines = lines_of(text, longer);
    if (longer && lines.size() < 3)  // reading stopped before the count
        return too_large(name);
    if (lines.size() < 2 || lines[1] != "0100")
        return refused(name, "this JASC-PAL file has no version 0100 line");
    const std::optional<long> count = lines.size() < 3 ? std::nullopt : count_line(lines[2]);
    if (!count)
        return refused(name, "this JASC-PAL file has no colour count on line 3");
    if (*count < 0)
        return refused(name, "the colour count on line 3 is " + std::to_string(*count) +
                                 ", and a palette has 1 to 256 colours");
    if (*count > static_cast<long>(most_entries))
        return too_many(name, *count);
    std::vector<Colour> colours;
    for (std::size_t i = 3; colours.size() < static_cast<std::size_t>(*count); ++i) {
        if (i == lines.size() && longer)
            return too_large(name);
        if (i == lines.size())
            return refused(name, "this JASC-PAL file ends after " + std::to_string(colours.size()) + " of its " +
                                     std::to_string(*count) + " colours");
        const auto colour = colour_line(lines[i]);
        if (!colour)
            return refused(name, bad_line(i + 1));
        colours.push_back(*colour);
    }
    return checked(name, std::move(colours));
}

// GIMP palette: the magic line, optional "Name:" and "Columns:" lines, comments starting
// with '#', and one "R G B [name]" line each. Reading stops at the first entry past 256.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
PaletteFile gimp(const std::string& name, const std::string& text, bool longer)
{
    const std::vector<std::string> lines = lines_of(text, longer);
    std::vector<Colour> colours;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.empty() || line.starts_with('#') || lines[i].starts_with("Name:") ||
            lines[i].starts_with("Columns:"))
            continue;
        const auto colour = colour_line(lines[i]);
        if (!colour)
            return refused(name, bad_line(i + 1));
        if (colours.size() == most_entries)
            return refused(name, "the palette has more than 256 colours, and a picture can use at most 256");
        colours.push_back(*colour);
    }
    if (longer)
        return too_large(name);
    return checked(name, std::move(colours));
}

enum class Kind { hsi_raw, picture, jasc, gimp };

// The format of the picture that `start` begins, if it is one.
const PictureFormat* picture_format(std::string_view start)
{
    const std::vector<std::uint8_t> first(start.begin(), start.begin() + static_cast<long>(std::min(start.size(), format_bytes)));
    return format_of(first);
}

std::optional<Kind> kind_of(std::string_view start)
{
    if (start.starts_with("mhwanh"))
        return Kind::hsi_raw;
    if (start.starts_with("JASC-PAL"))
        return Kind::jasc;
    if (start.starts_with("GIMP Palette"))
        return Kind::gimp;
    if (picture_format(start) != nullptr)
        return Kind::picture;
    return std::nullopt;
}

std::size_t bytes_needed(Kind kind)
{
    switch (kind) {
    case Kind::hsi_raw: return hsi_raw_bytes;
    case Kind::picture: return png_bytes;
    case Kind::jasc:
    case Kind::gimp: return text_bytes;
    }
    return 0;
}

// Read once from the start, with no seeking back, so that a pipe serves as well as a file.
PaletteFile read_stream(std::FILE* in, const std::string& name)
{
    std::string bytes;
    if (!pixhdr::read_up_to(in, bytes, kind_bytes))
        return cannot_read(name);
    const std::optional<Kind> kind = kind_of(bytes);
    if (!kind)
        return refused(name, "it is not a palette: give an HSI Raw file, an indexed " + format_names(true) +
                                 ", a JASC-PAL (.pal) or GIMP (.gpl) palette, or vga");
    // One byte more than is needed tells a file that is larger.
    const std::size_t needed = bytes_needed(*kind);
    if (!pixhdr::read_up_to(in, bytes, needed + 1))
        return cannot_read(name);
    const bool longer = bytes.size() > needed;
    bytes.resize(std::min(bytes.size(), needed));

    switch (*kind) {
    case Kind::hsi_raw: return hsi_raw(name, bytes);  // the pixels that follow are not needed
    case Kind::picture: return indexed_picture(name, bytes, longer, *picture_format(bytes));
    case Kind::jasc: return jasc(name, bytes, longer);
    case Kind::gimp: return gimp(name, bytes, longer);
    }
    return refused(name, "it is not a palette");
}

PaletteFile read_file(const std::string& name)
{
    pixhdr::Refusable<pixhdr::InputFile> in = pixhdr::open_input(name);
    if (!in)
        return in.refusal();
    return read_stream(in->get(), name);
}

}  // namespace

PaletteFile read_palette_file(const std::string& name)
{
    if (name == "vga")
        return vga_palette();
    try {
        return read_file(name);
    } catch (const std::bad_alloc&) {
        return no_memory(name);
    }
}

pixhdr::Refusable<std::vector<Colour>> read_palette(std::FILE* in, const std::string& name)
{
    try {
        return read_stream(in, name);
    } catch (const std::bad_alloc&) {
        return no_memory(name);
    }
}

}  // namespace pixraw
