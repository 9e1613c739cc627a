/*
 * Checks which characters a rule is drawn with for a given locale name: the codeset after the dot
 * decides, and a name without a recognised codeset gets plain hyphens.
 */
#include "usage_banner.h"

#include <gtest/gtest.h>


namespace {

using pixhdr::RuleStyle;

TEST(RuleStyle, FollowsTheLocalesCodeset)
{
    // A modifier such as @euro does not hide the codeset, "utf8" counts as well as "UTF-8", and
    // UTF-16 must not pass for UTF-8.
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

}  // namespace
