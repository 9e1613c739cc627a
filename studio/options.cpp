/*
 * Turns the fields of a request into arguments for pixraw, a command line for the shell and a call
 * for CMake. One table drives all three: each_given walks it and hands on the options that the
 * fields give, pixraw_arguments and cmake_line collect them, and command_line quotes what
 * pixraw_arguments returns. The table is the only state, and it is constant.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace studio {

const std::vector<Option>& options()
{
    static const std::vector<Option> table = {
        {"colors", "--colors", "COLORS", true},
        {"no_dither", "--no-dither", "NO_DITHER", false},
        {"background", "--background", "BACKGROUND", true},
        {"transparent", "--transparent", "TRANSPARENT", false},
        {"palette", "--palette", "PALETTE", true},
        {"fit", "--fit", "FIT", true},
        {"fill", "--fill", "FILL", true},
        {"square_pixels", "--square-pixels", "SQUARE_PIXELS", false},
        {"crop", "--crop", "CROP", true},
        {"filter", "--filter", "FILTER", true},
        // A sprite sheet is cut by the build, not by pixraw.
        {"frames", nullptr, "FRAMES", true},
        {"count", nullptr, "COUNT", true},
    };
    return table;
}

namespace {

// Each option that the fields give, with its value ("" for a flag alone).
template <typename Take>
void each_given(const Fields& fields, Take take)
{
    for (const Option& option : options()) {
        // A flag counts only when its field is exactly "1", so no_dither=0 is the same as no
        // field. An option with a value is handed on even when the value is empty.
        const std::optional<std::string> value = fields(option.field);
        if (!value || (!option.takes_value && *value != "1"))
            continue;
        take(option, option.takes_value ? *value : std::string());
    }
}

bool plain(const std::string& word, const char* also)
{
    // An empty word is not plain: without quotes it would vanish from the line. The cast matters
    // because isalnum is undefined for negative char values.
    return !word.empty() && std::ranges::all_of(word, [also](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view(also).find(c) != std::string_view::npos;
    });
}

// An argument as CMake reads it back: quoted where it holds what CMake would split or expand.
std::string cmake_word(const std::string& word)
{
    if (plain(word, "_-+.,/:%@="))
        return word;
    std::string quoted = "\"";
    for (const char c : word) {
        // A backslash keeps the character from ending the string or starting an expansion: a$b
        // becomes "a\$b".
        if (c == '"' || c == '\\' || c == '$' || c == ';')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::vector<std::string> pixraw_arguments(const Fields& fields)
{
    std::vector<std::string> arguments;
    each_given(fields, [&](const Option& option, const std::string& value) {
        // The rows without a flag, frames and count, stop here; cmake_line makes no such test and
        // writes them.
        if (option.flag == nullptr)
            return;
        arguments.emplace_back(option.flag);
        if (option.takes_value)
            arguments.push_back(value);
    });
    return arguments;
}

std::string shell_word(const std::string& word)
{
    if (plain(word, "_-+.,/:%@="))
        return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string command_line(const std::string& picture, const Fields& fields)
{
    std::string line = "pixraw";
    for (const std::string& argument : pixraw_arguments(fields))
        line += joined({" ", shell_word(argument)});
    // Only the file name is kept, so art/title.png gives title.raw in the current directory.
    const std::string output = std::filesystem::path(picture).filename().replace_extension(".raw").string();
    // A name that starts with '-' would read as an option.
    const auto name = [](const std::string& path) { return shell_word(path.starts_with('-') ? "./" + path : path); };
    return joined({line, " ", name(picture), " ", name(output)});
}

std::string picture_name(const std::string& picture)
{
    std::string name = std::filesystem::path(picture).stem().string();
    for (char& c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0)
            c = '_';
    // Tested after the replacement above: 2-up.png has become 2_up, which starts with a digit, and
    // ends as picture_2_up.
    if (name.empty() || std::isalpha(static_cast<unsigned char>(name.front())) == 0)
        name = "picture_" + name;
    return name;
}

std::string cmake_line(const std::string& target, const std::string& picture, const Fields& fields)
{
    // With colors=16 and the target game, art/title.png gives pixhdr_add_picture(game
    // art/title.png NAME title COLORS 16).
    std::string line = joined({"pixhdr_add_picture(", cmake_word(target), " ", cmake_word(picture), " NAME ",
                               picture_name(picture)});
    each_given(fields, [&](const Option& option, const std::string& value) {
        line += joined({" ", option.keyword});
        if (option.takes_value)
            line += joined({" ", cmake_word(value)});
    });
    return line + ")";
}

}  // namespace studio
