// The page's controls as pixraw's options, written once: each control's field, the pixraw
// option and the keyword of pixhdr_add_picture that say the same. From the fields a request
// carries come the arguments that pixraw's own parser reads for the preview, the pixraw
// command line and the CMake line that the page shows, so the three cannot disagree.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

// The parts one after another, appended into one text.
inline std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts)
        text.append(part);
    return text;
}

struct Option {
    const char* field;    // the request's field, as the page names it
    const char* flag;     // pixraw's option, or nullptr for one that only the CMake line has
    const char* keyword;  // pixhdr_add_picture's keyword
    bool takes_value;     // a flag alone is given for the field "1"
};

// Every option, in the order in which the lines give them.
const std::vector<Option>& options();

// The field's value in a request, or nothing where the request does not have it.
using Fields = std::function<std::optional<std::string>(const std::string& field)>;

// pixraw's option arguments for the fields (without the picture and output names).
std::vector<std::string> pixraw_arguments(const Fields& fields);

// A word as a POSIX shell reads it back: as it is when it is safe, else in single quotes.
std::string shell_word(const std::string& word);

// The pixraw command line that converts `picture` (as the user named it) with the fields.
std::string command_line(const std::string& picture, const Fields& fields);

// A C name for the picture's NAME, from its file name: "title" for "art/title.png".
std::string picture_name(const std::string& picture);

// The pixhdr_add_picture(...) line for `target` that builds the same picture.
std::string cmake_line(const std::string& target, const std::string& picture, const Fields& fields);

}  // namespace studio
