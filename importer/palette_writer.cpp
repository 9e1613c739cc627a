/*
 * Picks a palette format from a file name's extension and builds the whole file as one string,
 * leaving the writing to the caller. The entry count is not checked here, though
 * read_palette_file() takes back only 1 to 256 entries.
 */
#include "palette_writer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace pixraw {

namespace {

std::string lower(std::string text)
{
    // std::tolower is undefined for a negative char, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string rgb(const Colour& colour, const char* separator)
{
    return std::to_string(colour[0]) + separator + std::to_string(colour[1]) + separator + std::to_string(colour[2]);
}

// GIMP's own layout: each number right-aligned in three columns, then a tab and a name.
std::string gimp_line(const Colour& colour, std::size_t index)
{
    // A byte has at most three digits, so neither subtraction wraps: 5, 120, 255 at index 0 gives
    // "  5 120 255", a tab and "Index 0".
    std::string line;
    for (const std::uint8_t channel : colour) {
        const std::string number = std::to_string(channel);
        line += std::string(line.empty() ? 3 - number.size() : 4 - number.size(), ' ') + number;
    }
    return line + "\tIndex " + std::to_string(index) + "\n";
}

}  // namespace

std::optional<PaletteFormat> palette_format_of(const std::string& name)
{
    // Only the last extension counts, dot included: "a.gpl.PAL" gives ".pal", while a file named
    // just ".pal" has none.
    const std::string extension = lower(std::filesystem::path(name).extension().string());
    if (extension == ".pal")
        return PaletteFormat::jasc;
    if (extension == ".gpl")
        return PaletteFormat::gimp;
    return std::nullopt;
}

std::string palette_file_text(const std::vector<Colour>& palette, PaletteFormat format, const std::string& name)
{
    std::string text;
    if (format == PaletteFormat::jasc) {
        text = "JASC-PAL\r\n0100\r\n" + std::to_string(palette.size()) + "\r\n";
        for (const Colour& colour : palette)
            text += rgb(colour, " ") + "\r\n";
        return text;
    }
    // The name is one line of the header: no line end of the file's name goes into it.
    std::string title = std::filesystem::path(name).stem().string();
    // Otherwise the rest of the title would start a line that gimp() parses as a colour or
    // refuses.
    std::replace_if(title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    text = "GIMP Palette\nName: " + title + "\nColumns: 16\n#\n";
    for (std::size_t i = 0; i < palette.size(); ++i)
        text += gimp_line(palette[i], i);
    return text;
}

}  // namespace pixraw
