#include "command_line.h"

#include <charconv>

namespace pixraw {

namespace {

Parsed wrong(std::string error)
{
    return {std::nullopt, std::move(error)};
}

std::optional<int> whole_number(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Six hex digits, RRGGBB, with or without a leading '#'.
std::optional<Colour> hex_colour(std::string text)
{
    if (text.starts_with('#'))
        text.erase(0, 1);
    if (text.size() != 6)
        return std::nullopt;
    Colour colour{};
    for (std::size_t c = 0; c < 3; ++c) {
        const char* first = text.data() + c * 2;
        const auto [end, error] = std::from_chars(first, first + 2, colour[c], 16);
        if (error != std::errc() || end != first + 2)
            return std::nullopt;
    }
    return colour;
}

}  // namespace

Parsed parse_command_line(const std::vector<std::string>& args)
{
    CommandLine line;
    bool colours_given = false;
    std::vector<std::string> names;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (options_end || !arg.starts_with("--") ) {
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        std::optional<std::string> value;
        if (const auto equals = arg.find('='); equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.erase(equals);
        }
        const bool takes_value = arg == "--colors" || arg == "--background" || arg == "--palette";
        if (takes_value && !value) {
            if (i + 1 == args.size())
                return wrong(arg + " needs a value: see pixraw(1)");
            value = args[++i];
        } else if (!takes_value && value) {
            return wrong(arg + " takes no value");
        }

        if (arg == "--colors") {
            const auto count = whole_number(*value);
            if (!count || *count < 1 || *count > 256)
                return wrong("--colors takes a number from 1 to 256, not " + *value);
            line.settings.colours = *count;
            colours_given = true;
        } else if (arg == "--background") {
            const auto colour = hex_colour(*value);
            if (!colour)
                return wrong("--background takes a colour as six hex digits RRGGBB, not " + *value);
            line.settings.background = colour;
        } else if (arg == "--palette") {
            if (value->empty())
                return wrong("--palette needs a file name, or vga");
            line.palette = *value;
        } else if (arg == "--no-dither") {
            line.settings.dither = false;
        } else if (arg == "--transparent") {
            line.settings.transparent = true;
        } else if (arg == "--help") {
            line.help = true;
            return {std::move(line), {}};
        } else {
            return wrong("unknown option " + arg + ": see pixraw(1)");
        }
    }
    if (names.empty() || names.size() % 2 != 0)
        return wrong(usage);
    if (colours_given && line.palette)
        return wrong("--colors and --palette do not go together: the palette gives the colours");
    if (line.settings.transparent && !line.palette && line.settings.colours < 2)
        return wrong("--transparent needs --colors 2 or more: index 0 is kept for the transparent pixels");
    for (std::size_t i = 0; i < names.size(); i += 2)
        line.files.emplace_back(names[i], names[i + 1]);
    return {std::move(line), {}};
}

}  // namespace pixraw
