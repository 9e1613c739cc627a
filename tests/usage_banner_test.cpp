#include "usage_banner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pixhdr::RuleStyle;

TEST(RuleStyle, FollowsTheLocalesCodeset)
{
    const std::pair<const char*, RuleStyle> cases[] = {
        {"en_GB.UTF-8", RuleStyle::utf8_box_drawing},   {"C.UTF-8", RuleStyle::utf8_box_drawing},
        {"de_DE.utf8@euro", RuleStyle::utf8_box_drawing}, {"en_US.cp437", RuleStyle::cp437_box_drawing},
        {"en_US.IBM437", RuleStyle::cp437_box_drawing}, {"C", RuleStyle::ascii_hyphens},
        {"POSIX", RuleStyle::ascii_hyphens},            {"", RuleStyle::ascii_hyphens},
        {"en_US.ISO-8859-1", RuleStyle::ascii_hyphens}, {"en_US", RuleStyle::ascii_hyphens},
        {"xx.UTF-16", RuleStyle::ascii_hyphens},
    };
    for (const auto& [locale, style] : cases)
        EXPECT_EQ(pixhdr::rule_style_for_locale(locale), style) << '"' << locale << '"';
}

TEST(UsageBanner, SixLinesWithTheRuleInEachEncoding)
{
    const std::string head = "\nPIXHDR -- Converts HSI Raw format to C Array\n     By the pixhdr authors\n";
    const std::string tail = "Usage: pixhdr <input file> <output file>\nExample: pixhdr vellum.raw vellum.h\n";

    std::string utf8_rule;
    for (int i = 0; i < 45; ++i)
        utf8_rule += "\u2500";
    EXPECT_EQ(pixhdr::usage_banner(RuleStyle::utf8_box_drawing), head + utf8_rule + "\n" + tail);
    EXPECT_EQ(pixhdr::usage_banner(RuleStyle::cp437_box_drawing), head + std::string(45, '\xC4') + "\n" + tail);
    EXPECT_EQ(pixhdr::usage_banner(RuleStyle::ascii_hyphens), head + std::string(45, '-') + "\n" + tail);
}

}  // namespace
