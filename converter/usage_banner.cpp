/*
 * Chooses how the banner's rule is drawn from the name of the character locale, and builds the
 * usage text around it. The environment gives the name, its codeset part is reduced to one
 * spelling and matched to a style, and the style decides the bytes of the rule. No state is kept
 * between the calls.
 */
#include "usage_banner.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace pixhdr {

namespace {

constexpr int rule_length = 45;

// "UTF-8", "utf8" and "Utf_8" all name the same codeset.
std::string normalized_codeset(std::string_view locale_name)
{
    const auto dot = locale_name.find('.');
    if (dot == std::string_view::npos)
        return {};
    std::string_view codeset = locale_name.substr(dot + 1);
    // Cuts a modifier, so "de_DE.cp437@euro" leaves "cp437"; with no '@', find() gives npos and
    // the whole codeset stays.
    codeset = codeset.substr(0, codeset.find('@'));

    std::string normalized;
    for (const char c : codeset) {
        if (c != '-' && c != '_')
            normalized += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return normalized;
}

std::string rule_line(RuleStyle style)
{
    std::string rule;
    for (int i = 0; i < rule_length; ++i) {
        switch (style) {
        // Three bytes for one column: this rule is 135 bytes long but 45 columns wide.
        case RuleStyle::utf8_box_drawing: rule += "\xE2\x94\x80"; break;  // U+2500
        case RuleStyle::cp437_box_drawing: rule += '\xC4'; break;
        case RuleStyle::ascii_hyphens: rule += '-'; break;
        }
    }
    return rule + "\n";
}

}  // namespace

RuleStyle rule_style_for_locale(std::string_view locale_name)
{
    const std::string codeset = normalized_codeset(locale_name);
    if (codeset == "utf8")
        return RuleStyle::utf8_box_drawing;
    if (codeset == "cp437" || codeset == "ibm437" || codeset == "437")
        return RuleStyle::cp437_box_drawing;
    return RuleStyle::ascii_hyphens;
}

std::string character_locale_name()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty text counts as unset, and the next one is tried.
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

std::string usage_banner(RuleStyle style)
{
    return "\n"
           "PIXHDR -- Converts HSI Raw format to C Array\n"
           "     By the pixhdr authors\n" +
           rule_line(style) +
           "Usage: pixhdr <input file> <output file>\n"
           "Example: pixhdr vellum.raw vellum.h\n";
}

}  // namespace pixhdr
