#include "command_line.h"

#include "palette_writer.h"

#include <charconv>
#include <map>

namespace pixraw {

namespace {

pixhdr::Refusal wrong(std::string error)
{
    return {pixhdr::ExitStatus::wrong_arguments, std::move(error)};
}

// "-" means standard input or output by the Unix convention, even after "--", and is not
// taken: every name is checked against the others (an output that is an input or the
// palette file, or is named twice), which a "-" would slip past, while /dev/stdin and
// /dev/stdout go through those checks as any file does.
const char* const no_standard_streams = "- (standard input or output) is not supported: name /dev/stdin or "
                                        "/dev/stdout, or ./- for a file called -";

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

// A scaling option and its value into `scaling`: nothing when `option` is none of them, an
// empty text when it is taken, the refusal when its value is wrong.
std::optional<std::string> take_scaling(const std::string& option, const std::optional<std::string>& value,
                                        Scaling& scaling)
{
    if (option == "--fit" || option == "--fill") {
        const auto box = parse_size(*value);
        if (!box)
            return option + " takes a size WxH, each side 1 to " + std::to_string(largest_box_side) + " and " +
                   std::to_string(most_box_pixels) + " pixels (" + std::to_string(most_pixels_side) + " x " +
                   std::to_string(most_pixels_side) + ") at most, not " + *value;
        const Shape shape = option == "--fit" ? Shape::fit : Shape::fill;
        if (scaling.box && scaling.shape != shape)
            return std::string("--fit and --fill do not go together: give one of them");
        scaling.box = box;
        scaling.shape = shape;
    } else if (option == "--crop") {
        const auto region = parse_region(*value);
        if (!region)
            return "--crop takes X,Y,W,H: the corner from 0 and the size from 1, each at most " +
                   std::to_string(largest_box_side) + ", not " + *value;
        scaling.crop = region;
    } else if (option == "--filter") {
        if (*value != "nearest" && *value != "smooth")
            return "--filter takes nearest or smooth, not " + *value;
        scaling.filter = *value == "nearest" ? Filter::nearest : Filter::smooth;
    } else if (option == "--square-pixels") {
        scaling.square_pixels = true;
    } else {
        return std::nullopt;
    }
    return std::string();
}

// --palette or --save-palette into `line`: nothing for another option, an empty text once
// taken, or the refusal.
std::optional<std::string> take_palette_file(const std::string& option, const std::optional<std::string>& value,
                                             CommandLine& line)
{
    if (option != "--palette" && option != "--save-palette")
        return std::nullopt;
    if (*value == "-")
        return std::string(no_standard_streams);
    if (option == "--palette") {
        if (value->empty())
            return std::string("--palette needs a file name, or vga");
        line.palette = *value;
        return std::string();
    }
    if (!palette_format_of(*value))
        return "--save-palette writes a JASC-PAL (.pal) or GIMP (.gpl) palette, told by the name's "
               "extension: " + (value->empty() ? std::string("no name given") : *value + " is neither");
    line.save_palette = *value;
    return std::string();
}

// One option and its value (where it takes one) into `line`; the refusal when they are wrong.
std::optional<std::string> take_option(const std::string& option, const std::optional<std::string>& value,
                                       CommandLine& line, bool& colours_given, const std::string& manual)
{
    if (option == "--help" || option == "-h") {
        line.help = true;
        return std::nullopt;
    }
    if (option == "--colors") {
        const auto count = whole_number(*value);
        if (!count || *count < 1 || *count > 256)
            return "--colors takes a number from 1 to 256, not " + *value;
        line.settings.colours = *count;
        colours_given = true;
    } else if (option == "--background") {
        const auto colour = hex_colour(*value);
        if (!colour)
            return "--background takes a colour as six hex digits RRGGBB, not " + *value;
        line.settings.background = colour;
    } else if (const auto palette = take_palette_file(option, value, line)) {
        if (!palette->empty())
            return *palette;
    } else if (const auto scaling = take_scaling(option, value, line.scaling)) {
        if (!scaling->empty())
            return *scaling;
    } else if (option == "--no-dither") {
        line.settings.dither = false;
    } else if (option == "--transparent") {
        line.settings.transparent = true;
    } else {
        return "unknown option " + option + ": see " + manual;
    }
    ++line.options;
    return std::nullopt;
}

bool takes_value(const std::string& option)
{
    return option == "--colors" || option == "--background" || option == "--palette" || option == "--fit" ||
           option == "--fill" || option == "--crop" || option == "--filter" || option == "--save-palette";
}

bool takes_no_value(const std::string& option)
{
    return option == "--help" || option == "-h" || option == "--no-dither" || option == "--transparent" ||
           option == "--square-pixels";
}

// The value of the option args[i] (--option=value, or the next argument, which it then
// takes), or the refusal when one is missing or not wanted; an unknown option is left to
// take_option(), which names it.
std::optional<std::string> split_value(const std::vector<std::string>& args, std::size_t& i, std::string& option,
                                       std::optional<std::string>& value, const std::string& manual)
{
    if (const auto equals = option.find('='); equals != std::string::npos) {
        value = option.substr(equals + 1);
        option.erase(equals);
    }
    if (takes_value(option) && !value) {
        if (i + 1 == args.size())
            return option + " needs a value: see " + manual;
        value = args[++i];
    } else if (takes_no_value(option) && value) {
        return option + " takes no value";
    }
    return std::nullopt;
}

// A value option given a second time, noted in `values` (each option given so far, with its
// value): the refusal, as the second value would silently win over the first and which one
// was meant is not known.
std::optional<std::string> given_twice(const std::string& option, const std::optional<std::string>& value,
                                       std::map<std::string, std::string>& values)
{
    if (!value || !takes_value(option))
        return std::nullopt;
    const auto [given, first] = values.try_emplace(option, *value);
    if (first)
        return std::nullopt;
    return option + " is given twice, " + given->second + " and " + *value + ": give it once";
}

}  // namespace

pixhdr::Refusable<CommandLine> parse_options(const std::vector<std::string>& args, const std::string& manual)
{
    CommandLine line;
    bool colours_given = false;
    bool options_end = false;
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < args.size() && !line.help; ++i) {
        std::string option = args[i];
        if (option == "-")
            return wrong(no_standard_streams);
        if (options_end || !option.starts_with('-')) {
            line.names.push_back(option);
            continue;
        }
        if (option == "--") {
            options_end = true;
            continue;
        }
        std::optional<std::string> value;
        if (const auto refusal = split_value(args, i, option, value, manual))
            return wrong(*refusal);
        if (const auto refusal = given_twice(option, value, values))
            return wrong(*refusal);
        if (const auto refusal = take_option(option, value, line, colours_given, manual))
            return wrong(*refusal);
    }
    if (line.help)
        return line;
    if (colours_given && line.palette)
        return wrong("--colors and --palette do not go together: the palette gives the colours");
    if (!line.scaling.box && (line.scaling.square_pixels || line.scaling.filter != Filter::automatic))
        return wrong(std::string(line.scaling.square_pixels ? "--square-pixels" : "--filter") +
                     " goes with --fit or --fill, which scale the picture");
    if (line.settings.transparent && !line.palette && line.settings.colours < 2)
        return wrong("--transparent needs --colors 2 or more: index 0 is kept for the transparent pixels");
    return line;
}

pixhdr::Refusable<CommandLine> parse_command_line(const std::vector<std::string>& args)
{
    pixhdr::Refusable<CommandLine> parsed = parse_options(args, "pixraw(1)");
    if (!parsed || parsed->help)
        return parsed;
    CommandLine& line = *parsed;
    if (line.names.empty() || line.names.size() % 2 != 0)
        return wrong(usage);
    for (std::size_t i = 0; i < line.names.size(); i += 2)
        line.files.emplace_back(line.names[i], line.names[i + 1]);
    return parsed;
}

}  // namespace pixraw
