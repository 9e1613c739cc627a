// pixstudio's own parts: the colour science of its figures, the one table that gives the
// pixraw and CMake lines, the palette file read from memory, and the Host check.
#include "bridge.h"
#include "figures.h"
#include "options.h"
#include "server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Pairs from Sharma, Wu and Dalal's CIEDE2000 test data (2005), chosen for the cases that
// implementations get wrong: hue angles on either side of 0 and 180 degrees, a' = 0, mean
// hues across 360, and darks.
struct Pair {
    studio::Lab first;
    studio::Lab second;
    double delta_e;
};

TEST(DeltaE2000, MatchesSharmasPublishedPairs)
{
    const Pair pairs[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& pair : pairs) {
        EXPECT_NEAR(studio::delta_e_2000(pair.first, pair.second), pair.delta_e, 0.00005)
            << pair.first.l << " " << pair.first.a << " " << pair.first.b;
        EXPECT_NEAR(studio::delta_e_2000(pair.second, pair.first), pair.delta_e, 0.00005) << "the other way";
    }
}

TEST(LabOfSrgb, WhiteBlackAndThePrimaryRed)
{
    const studio::Lab white = studio::lab_of({255, 255, 255});
    EXPECT_NEAR(white.l, 100.0, 0.001);
    EXPECT_NEAR(white.a, 0.0, 0.01);
    EXPECT_NEAR(white.b, 0.0, 0.01);
    const studio::Lab black = studio::lab_of({0, 0, 0});
    EXPECT_NEAR(black.l, 0.0, 1e-9);
    const studio::Lab red = studio::lab_of({255, 0, 0});  // sRGB red under D65
    EXPECT_NEAR(red.l, 53.24, 0.01);
    EXPECT_NEAR(red.a, 80.09, 0.01);
    EXPECT_NEAR(red.b, 67.20, 0.01);
}

pixraw::Source source_of(int width, int height, std::vector<std::uint8_t> rgba)
{
    pixraw::Source source;
    source.width = width;
    source.height = height;
    source.rgba = std::move(rgba);
    return source;
}

TEST(Figures, ComparedThroughTheDac)
{
    // Palette byte 3 goes into the DAC as 0 and is shown as black: exact against black,
    // where byte 4 is shown as 4.
    const pixraw::Source original = source_of(2, 1, {0, 0, 0, 255, 0, 0, 0, 255});
    pixraw::Picture picture;
    picture.width = 2;
    picture.height = 1;
    picture.palette = {{3, 3, 3}, {4, 0, 0}};
    picture.pixels = {0, 0};
    studio::Figures exact = studio::figures_of(original, picture, {});
    EXPECT_FALSE(exact.psnr.has_value());
    EXPECT_DOUBLE_EQ(exact.mean_delta_e, 0.0);
    EXPECT_EQ(exact.colours_used, 1);
    EXPECT_EQ(exact.uses, (std::vector<std::size_t>{2, 0}));
    EXPECT_EQ(exact.program_bytes, 2U * 3 + 2);

    picture.pixels = {0, 1};  // one channel of six 4 off
    const studio::Figures near = studio::figures_of(original, picture, {});
    ASSERT_TRUE(near.psnr.has_value());
    EXPECT_NEAR(*near.psnr, 10 * std::log10(255.0 * 255.0 / (16.0 / 6.0)), 1e-9);
    EXPECT_NEAR(near.mean_delta_e, studio::delta_e_2000(studio::lab_of({4, 0, 0}), studio::lab_of({0, 0, 0})) / 2,
                1e-12);
}

TEST(Figures, TransparencyAsPixrawTakesIt)
{
    // Half-covered white over the background 0x80 grey; a hole (alpha 10) of any colour.
    const pixraw::Source original = source_of(2, 1, {255, 255, 255, 128, 200, 10, 10, 10});
    pixraw::Picture picture;
    picture.width = 2;
    picture.height = 1;
    const std::uint8_t mixed = static_cast<std::uint8_t>((255 * 128 + 128 * 127 + 127) / 255);
    picture.palette = {{0, 0, 0}, {mixed, mixed, mixed}};
    picture.pixels = {1, 0};
    pixraw::Settings settings;
    settings.background = pixraw::Colour{128, 128, 128};
    settings.transparent = true;
    const studio::Figures figures = studio::figures_of(original, picture, settings);
    EXPECT_EQ(figures.compared, 1U);  // the hole is not compared
    // 192 grey, shown through the DAC as 195: the difference is the DAC's alone.
    ASSERT_EQ(mixed, 192);
    EXPECT_NEAR(figures.mean_delta_e,
                studio::delta_e_2000(studio::lab_of({192, 192, 192}), studio::lab_of({195, 195, 195})), 1e-12);
}

using FieldMap = std::map<std::string, std::string>;

studio::Fields fields(const FieldMap& map)
{
    return [map](const std::string& field) -> std::optional<std::string> {
        const auto found = map.find(field);
        return found == map.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

TEST(Lines, OneTableGivesBothLines)
{
    struct Case {
        std::string picture;
        FieldMap fields;
        std::string command;
        std::string cmake;
    };
    const Case cases[] = {
        {"title.png", {}, "pixraw title.png title.raw", "pixhdr_add_picture(game title.png NAME title)"},
        {"art/hero.gif",
         {{"colors", "16"}, {"no_dither", "1"}, {"transparent", "0"}, {"fit", "320x200"}, {"frames", "16x24"},
          {"count", "3"}},
         "pixraw --colors 16 --no-dither --fit 320x200 art/hero.gif hero.raw",
         "pixhdr_add_picture(game art/hero.gif NAME hero COLORS 16 NO_DITHER FIT 320x200 FRAMES 16x24 COUNT 3)"},
        {"my pic's.png", {{"palette", "vga"}, {"background", "#ff0000"}},
         "pixraw --background '#ff0000' --palette vga 'my pic'\\''s.png' 'my pic'\\''s.raw'",
         "pixhdr_add_picture(game \"my pic's.png\" NAME my_pic_s BACKGROUND \"#ff0000\" PALETTE vga)"},
        {"-x;$y.png", {{"crop", "0,0,8,8"}}, "pixraw --crop 0,0,8,8 './-x;$y.png' './-x;$y.raw'",
         "pixhdr_add_picture(game \"-x\\;\\$y.png\" NAME picture__x__y CROP 0,0,8,8)"},
        {"8bit.png", {{"square_pixels", "1"}, {"fill", "64x64"}, {"filter", "nearest"}},
         "pixraw --fill 64x64 --square-pixels --filter nearest 8bit.png 8bit.raw",
         "pixhdr_add_picture(game 8bit.png NAME picture_8bit FILL 64x64 SQUARE_PIXELS FILTER nearest)"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(studio::command_line(test.picture, fields(test.fields)), test.command);
        EXPECT_EQ(studio::cmake_line("game", test.picture, fields(test.fields)), test.cmake);
    }
}

TEST(Options, ReadByPixrawsOwnParser)
{
    // Its refusal, in its words.
    const auto wrong = studio::read_options({"--colors", "300"}, nullptr);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(studio::pixraw_line(wrong.refusal()), "pixraw: --colors takes a number from 1 to 256, not 300");

    // A palette file from the page, read from memory as pixraw reads one from disk.
    const std::string gpl = "GIMP Palette\nName: two\n#\n  0   0   0\tblack\n255 128   4\torange\n";
    const studio::PaletteFile palette{"two.gpl", {gpl.begin(), gpl.end()}};
    const auto read = studio::read_options({"--palette", "two.gpl", "--transparent"}, &palette);
    ASSERT_TRUE(read) << read.refusal().message;
    ASSERT_TRUE(read->settings.palette.has_value());
    EXPECT_EQ(*read->settings.palette, (std::vector<pixraw::Colour>{{0, 0, 0}, {255, 128, 4}}));

    // The same checks as pixraw's: a palette of one colour cannot keep index 0 apart.
    const std::string one = "GIMP Palette\n  9   9   9\n";
    const studio::PaletteFile small{"one.gpl", {one.begin(), one.end()}};
    const auto refused = studio::read_options({"--palette", "one.gpl", "--transparent"}, &small);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.refusal().message.find("--transparent needs a palette of 2 colours or more"), std::string::npos);

    // A name with no upload behind it is not opened.
    const auto unknown = studio::read_options({"--palette", "/etc/passwd"}, &palette);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.refusal().message, "cannot open /etc/passwd: pick the palette file again");
}

TEST(AllowedHost, AddressesAndLocalhostOnly)
{
    for (const char* host : {"localhost", "LocalHost:8320", "127.0.0.1", "127.0.0.1:8320", "192.168.1.9:80",
                             "[::1]", "[::1]:8320", "[fe80::1]:1"})
        EXPECT_TRUE(studio::allowed_host(host)) << host;
    for (const char* host : {"", "example.org", "localhost.example.org", "evil-localhost", "127.0.0.1.nip.io",
                             "1.2.3", "[::1", "[::1]x", "[example.org]:80", "localhost.", "0x7f.1"})
        EXPECT_FALSE(studio::allowed_host(host)) << host;
}

}  // namespace
