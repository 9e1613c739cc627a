// The usage banner that every failure prints on standard output.
#pragma once

#include <string>
#include <string_view>

namespace pixhdr {

// How the banner's rule line is drawn: with the box-drawing character of the terminal's
// encoding where it has one, otherwise with hyphens.
enum class RuleStyle { utf8_box_drawing, cp437_box_drawing, ascii_hyphens };

// The style for a locale name such as "en_GB.UTF-8" or "de_DE.cp437@euro".
RuleStyle rule_style_for_locale(std::string_view locale_name);

// The locale that governs character encoding: LC_ALL, else LC_CTYPE, else LANG, as setlocale
// resolves them. Read from the environment so that a locale the system has not installed
// still tells the terminal's encoding.
std::string character_locale_name();

std::string usage_banner(RuleStyle style);

}  // namespace pixhdr
