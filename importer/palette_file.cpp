#include "palette_file.h"

#include "files.h"
#include "hsi_raw_reader.h"
#include "vga.h"

#include <cerrno>
#include <cstring>
#include <sstream>

namespace pixraw {

namespace {

constexpr std::size_t most_entries = 256;  // a pixel is one byte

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
    if (colours.size() > most_entries)
        return too_many(name, static_cast<long>(colours.size()));
    return colours;
}

// The VGA BIOS's colours as 8-bit bytes that pixhdr's >> 2 turns back into the very DAC
// values.
std::vector<Colour> vga_palette()
{
    std::vector<Colour> colours;
    for (const auto& rgb : vga::default_palette)
        colours.push_back({vga::from_dac(rgb[0]), vga::from_dac(rgb[1]), vga::from_dac(rgb[2])});
    return colours;
}

pixhdr::Refusal cannot_read(const std::string& name)
{
    return {pixhdr::ExitStatus::cannot_open, "cannot read " + name + ": " + std::strerror(errno)};
}

PaletteFile hsi_raw(const std::string& name, std::FILE* in)
{
    pixhdr::RawHeader header;
    if (pixhdr::read_raw_header(in, header) == pixhdr::ReadResult::failed)
        return cannot_read(name);
    if (header.colors < 1)
        return refused(name, "this HSI Raw file has no palette");
    if (static_cast<std::size_t>(header.colors) > most_entries)
        return too_many(name, header.colors);
    std::vector<std::uint8_t> bytes;
    switch (pixhdr::read_raw_palette(in, header, bytes)) {
    case pixhdr::ReadResult::complete: break;
    case pixhdr::ReadResult::ended: return refused(name, "this HSI Raw file ends inside its palette");
    case pixhdr::ReadResult::failed: return cannot_read(name);
    }
    std::vector<Colour> colours(static_cast<std::size_t>(header.colors));
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
    return checked(name, std::move(colours));
}

PaletteFile indexed_png(const std::string& name, std::FILE* in)
{
    pixhdr::Refusable<Source> imported = import_png(in, name);
    if (!imported)
        return imported.refusal();
    if (!imported->indexed)
        return refused(name, "this PNG has no palette: give an indexed PNG");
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

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool is_blank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

std::string bad_line(std::size_t number)
{
    return "line " + std::to_string(number) + " is not a colour (red, green, blue from 0 to 255)";
}

// JASC-PAL: the magic line, a version line (0100), the count, then one "R G B" line each.
PaletteFile jasc(const std::string& name, const std::string& text)  // NOLINT(bugprone-easily-swappable-parameters)
{
    const std::vector<std::string> lines = lines_of(text);
    if (lines.size() < 3 || lines[1] != "0100")
        return refused(name, "this JASC-PAL file has no version 0100 line");
    long count = -1;
    std::istringstream count_line(lines[2]);
    if (!(count_line >> count) || count < 0)
        return refused(name, "this JASC-PAL file has no colour count on line 3");
    if (count > static_cast<long>(most_entries))
        return too_many(name, count);
    std::vector<Colour> colours;
    for (std::size_t i = 3; colours.size() < static_cast<std::size_t>(count); ++i) {
        if (i == lines.size())
            return refused(name, "this JASC-PAL file ends after " + std::to_string(colours.size()) + " of its " +
                                     std::to_string(count) + " colours");
        const auto colour = colour_line(lines[i]);
        if (!colour)
            return refused(name, bad_line(i + 1));
        colours.push_back(*colour);
    }
    return checked(name, std::move(colours));
}

// GIMP palette: the magic line, optional "Name:" and "Columns:" lines, comments starting
// with '#', and one "R G B [name]" line each.
PaletteFile gimp(const std::string& name, const std::string& text)  // NOLINT(bugprone-easily-swappable-parameters)
{
    const std::vector<std::string> lines = lines_of(text);
    std::vector<Colour> colours;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t start = line.find_first_not_of(" \t");
        if (is_blank(line) || line[start] == '#' || line.starts_with("Name:") || line.starts_with("Columns:"))
            continue;
        const auto colour = colour_line(line);
        if (!colour)
            return refused(name, bad_line(i + 1));
        colours.push_back(*colour);
    }
    return checked(name, std::move(colours));
}

}  // namespace

PaletteFile read_palette_file(const std::string& name)
{
    if (name == "vga")
        return vga_palette();

    pixhdr::Refusable<pixhdr::InputFile> in = pixhdr::open_input(name);
    if (!in)
        return in.refusal();

    std::string start(12, '\0');
    start.resize(std::fread(start.data(), 1, start.size(), in->get()));
    std::rewind(in->get());
    if (start.starts_with("mhwanh"))
        return hsi_raw(name, in->get());
    if (start.starts_with("\x89PNG\r\n\x1a\n"))
        return indexed_png(name, in->get());
    if (start.starts_with("JASC-PAL") || start.starts_with("GIMP Palette")) {
        std::string text;
        char buffer[4096];
        for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, in->get())) > 0;)
            text.append(buffer, got);
        return start.starts_with("JASC-PAL") ? jasc(name, text) : gimp(name, text);
    }
    return refused(name, "it is not a palette: give an HSI Raw file, an indexed PNG, a JASC-PAL (.pal) or "
                         "GIMP (.gpl) palette, or vga");
}

}  // namespace pixraw
