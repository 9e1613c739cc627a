// pixraw's --fit, --fill, --crop and --filter as a user runs them: smooth scaling in linear
// light with premultiplied alpha, nearest neighbour that keeps pixel art's own colours, the
// crop's refusals, and the notes of pixraw and pixview on a picture larger than the screen.
#include "pixraw_fixture.h"

#include <algorithm>
#include <set>

namespace {

using namespace pixraw_fixture;

class Scaling : public Pixraw {
protected:
    // The colour of each pixel of an HSI Raw picture.
    static std::vector<Colour> colours_of(const Raw& raw)
    {
        std::vector<Colour> colours;
        for (const std::uint8_t index : raw.pixels)
            colours.push_back(raw.palette.at(index));
        return colours;
    }
};

const std::string big_note = " is 400 x 260 pixels, larger than the 320 x 200 screen, which shows its middle: ";

// A 1-pixel black and white checkerboard halved is the mean of black and white in light,
// grey 188; averaged as sRGB numbers it would be 128, visibly too dark.
TEST_F(Scaling, SmoothScalingIsInLinearLight)
{
    constexpr int side = 32;
    std::vector<Colour> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels.push_back((x + y) % 2 == 0 ? Colour{0, 0, 0} : Colour{255, 255, 255});
    const Raw raw = convert(rgb(side, side, pixels), {"--fit", "16x16", "--square-pixels"});
    ASSERT_EQ(raw.width, 16);
    ASSERT_EQ(raw.height, 16);
    const std::vector<Colour> shown = colours_of(raw);
    // The edges lean on the pixels repeated past them; the inside is the exact mean.
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x)
            for (const std::uint8_t value : shown[static_cast<std::size_t>(y * 16 + x)])
                EXPECT_NEAR(value, 188, 1) << x << ", " << y;
}

// Premultiplied: a see-through pixel's colour, whatever it is, is not smeared into its
// neighbours. Straight alpha would tint the red's edge green.
TEST_F(Scaling, TransparentPixelsLendNoColour)
{
    std::vector<Rgba> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back(x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 0});
    const Raw raw = convert(rgba(8, 2, pixels), {"--fit", "4x4", "--square-pixels"});
    ASSERT_EQ(raw.width, 4);
    ASSERT_EQ(raw.height, 1);
    const std::vector<Colour> shown = colours_of(raw);
    for (std::size_t x = 0; x < shown.size(); ++x)
        EXPECT_LE(shown[x][1], 4) << "green in pixel " << x;
    EXPECT_GE(shown[0][0], 250);
    EXPECT_LE(shown[3][0], 8);  // onto the black background
}

// Pixel art: an indexed picture is scaled by whole pixels by default and keeps its palette
// and indices; --filter smooth blends it into colours it did not have.
TEST_F(Scaling, IndexedPicturesKeepTheirColoursWithNearestNeighbour)
{
    Png art;
    art.colour_type = PNG_COLOR_TYPE_PALETTE;
    art.width = 4;
    art.height = 4;
    art.palette = {{10, 20, 30}, {200, 40, 40}, {40, 200, 90}};
    art.samples = {0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0};
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--fit", "8x8", "--square-pixels"},
          std::vector<std::string>{"--fit", "8x8", "--square-pixels", "--filter", "nearest"}}) {
        const Raw raw = convert(art, options);
        ASSERT_EQ(raw.width, 8);
        ASSERT_EQ(raw.height, 8);
        EXPECT_EQ(raw.palette, art.palette);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(raw.pixels[static_cast<std::size_t>(y * 8 + x)],
                          art.samples[static_cast<std::size_t>(y / 2 * 4 + x / 2)])
                    << x << ", " << y;
    }

    const Raw smooth = convert(art, {"--fit", "8x8", "--square-pixels", "--filter", "smooth"});
    const std::set<Colour> own(art.palette.begin(), art.palette.end());
    const std::vector<Colour> shown = colours_of(smooth);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Colour& c) { return own.count(c) == 0; }));
}

// --filter nearest on a truecolour picture; --crop alone takes its part exactly.
TEST_F(Scaling, NearestAndCropTakeThePicturesOwnPixels)
{
    std::vector<Colour> pixels;
    for (int i = 0; i < 12; ++i)
        pixels.push_back({static_cast<std::uint8_t>(i * 20), static_cast<std::uint8_t>(255 - i * 20), 7});
    const Png picture = rgb(4, 3, pixels);

    const Raw cropped = convert(picture, {"--crop", "1,1,2,2"});
    ASSERT_EQ(cropped.width, 2);
    ASSERT_EQ(cropped.height, 2);
    EXPECT_EQ(colours_of(cropped), (std::vector<Colour>{pixels[5], pixels[6], pixels[9], pixels[10]}));

    const Raw enlarged = convert(picture, {"--crop", "3,2,1,1", "--fill", "3x2", "--filter", "nearest"});
    EXPECT_EQ(colours_of(enlarged), std::vector<Colour>(6, pixels[11]));

    // 4 x 3 into 2 x 2: each pixel is the one under its centre, columns 1 and 3, rows 0 and 2.
    const Raw halved = convert(picture, {"--fit", "2x2", "--square-pixels", "--filter", "nearest"});
    EXPECT_EQ(colours_of(halved), (std::vector<Colour>{pixels[1], pixels[3], pixels[9], pixels[11]}));
}

TEST_F(Scaling, ACropOutsideThePictureIsRefused)
{
    write_png(at("small.png"), rgb(4, 3, std::vector<Colour>(12, Colour{1, 2, 3})));
    write_png(at("large.png"), rgb(8, 8, std::vector<Colour>(64, Colour{1, 2, 3})));
    // The second picture takes the crop, the first does not: nothing is written.
    const RunResult result = pixraw({"--crop", "3,0,2,2", "large.png", "a.raw", "small.png", "b.raw"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pixraw: small.png: --crop 3,0,2,2 does not lie within its 4 x 3 pixels: the corner is "
                          "counted from 0, 0 at the top left\n");
    EXPECT_FALSE(fs::exists(at("a.raw")));
    EXPECT_FALSE(fs::exists(at("b.raw")));
}

// Smooth scaling stops at most_enlargement times on a side, and says what does more; the
// longest reductions work, down to a single pixel.
TEST_F(Scaling, TheLimitsOfSmoothScaling)
{
    write_png(at("in.png"), rgb(2, 1, {{0, 0, 0}, {255, 255, 255}}));
    const RunResult refused = pixraw({"--fill", "8193x1", "--square-pixels", "in.png", "out.raw"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err, "pixraw: in.png: 2 x 1 pixels scaled to 8193 x 1 would be enlarged more than 4096 times "
                           "on a side, more than smooth scaling does: give --filter nearest\n");
    EXPECT_FALSE(fs::exists(at("out.raw")));
    const RunResult nearest = pixraw({"--fill", "8193x1", "--square-pixels", "--filter", "nearest", "in.png", "out.raw"});
    EXPECT_EQ(nearest.status, 0) << nearest.err;
    EXPECT_EQ(read_raw(at("out.raw")).width, 8193);

    // Tiny results of long reductions, which libswscale in one pass crashes on or leaves
    // partly unwritten: a flat picture stays its colour.
    const Colour flat{90, 140, 200};
    write_png(at("flat.png"), rgb(400, 300, std::vector<Colour>(400 * 300, flat)));
    for (const char* box : {"3x2", "4x1", "8x2", "1x1", "2x3", "1x300", "400x1"}) {
        const RunResult result = pixraw({"--fill", box, "--square-pixels", "flat.png", "flat.raw"});
        ASSERT_EQ(result.status, 0) << box << ": " << result.err;
        for (const Colour& colour : read_raw(at("flat.raw")).palette)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(colour[c], flat[c], 1) << box;
    }

    constexpr int long_side = 30000;
    for (const bool tall : {true, false}) {
        std::vector<Colour> pixels(std::size_t{16} * long_side, Colour{255, 255, 255});
        for (std::size_t i = 0; i < pixels.size(); i += 2)
            pixels[i] = {0, 0, 0};
        const Raw one = convert(tall ? rgb(16, long_side, pixels) : rgb(long_side, 16, pixels), {"--fit", "1x1"});
        ASSERT_EQ(one.pixels.size(), 1U);
        EXPECT_NEAR(one.palette[0][0], 188, 2) << (tall ? "tall" : "wide");
    }
}

// libimagequant and libswscale are loaded only for a picture that needs them: a small
// picture that keeps its colours starts none of them, nor the hardware libraries that
// libswscale brings.
TEST_F(Scaling, TheQuantiserAndTheScalerAreLoadedOnlyWhenAPictureNeedsThem)
{
    std::vector<Colour> many;
    for (int i = 0; i < 300; ++i)
        many.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 7});
    write_png(at("few.png"), rgb(4, 4, std::vector<Colour>(16, Colour{10, 20, 30})));
    write_png(at("many.png"), rgb(30, 10, many));
    struct Case {
        std::vector<std::string> args;
        bool quantiser;
        bool scaler;
    };
    for (const Case& c : {Case{{"few.png", "out.raw"}, false, false}, Case{{"many.png", "out.raw"}, true, false},
                          Case{{"--fit", "3x1", "--square-pixels", "few.png", "out.raw"}, false, true},
                          Case{{"--fill", "60x20", "--square-pixels", "many.png", "out.raw"}, true, true}}) {
        const std::string name = c.args[c.args.size() - 2] + (c.args.size() > 2 ? " scaled" : "");
        const RunResult result =
            run_program(PIXRAW_PATH, c.args, scratch_.work(), scratch_.root(), with_environment({"LANG=C", "LD_DEBUG=files"}));
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.err.find("libimagequant") != std::string::npos, c.quantiser) << name;
        EXPECT_EQ(result.err.find("libswscale") != std::string::npos, c.scaler) << name;
        EXPECT_EQ(result.err.find("libva") != std::string::npos, c.scaler) << name;
    }
}

TEST_F(Scaling, PixrawNotesEachPictureLargerThanTheScreenOnceItHasSucceeded)
{
    write_png(at("big.png"), rgb(400, 260, std::vector<Colour>(400 * 260, Colour{50, 100, 150})));
    write_png(at("other.png"), rgb(400, 260, std::vector<Colour>(400 * 260, Colour{50, 100, 150})));
    write_png(at("small.png"), rgb(320, 200, std::vector<Colour>(320 * 200, Colour{50, 100, 150})));
    const std::string advice = "--fit 320x200 scales it to fit\n";

    RunResult result = pixraw({"big.png", "a.raw", "small.png", "b.raw", "other.png", "c.raw"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "pixraw: big.png" + big_note + advice + "pixraw: other.png" + big_note + advice);
    EXPECT_EQ(read_raw(at("a.raw")).width, 400);  // converted as it is

    result = pixraw({"--fit", "320x200", "big.png", "a.raw"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_raw(at("a.raw")).width, 320);
    EXPECT_EQ(read_raw(at("a.raw")).height, 173);

    // A run that fails says only why.
    result = pixraw({"big.png", "missing/a.raw"});
    EXPECT_EQ(result.status, 4);
    EXPECT_TRUE(result.err.starts_with("pixraw: cannot write missing/a.raw")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

#ifdef PIXVIEW_PATH
// pixview notes it before the screen is opened: with no display to open, the note comes
// first, then the line that says there is none.
TEST_F(Scaling, PixviewNotesAPictureLargerThanTheScreenBeforeTheScreenIsOpened)
{
    write_png(at("big.png"), rgb(400, 260, std::vector<Colour>(400 * 260, Colour{50, 100, 150})));
    ASSERT_EQ(pixraw({"big.png", "big.raw"}).status, 0);
    const std::string no_display = "pixview: no display: set DISPLAY (X11) or WAYLAND_DISPLAY to show the picture\n";
    struct Case {
        std::vector<std::string> args;
        std::string note;
    };
    const Case cases[] = {
        {{"big.png"}, "pixview: big.png" + big_note + "--fit 320x200 scales it to fit\n"},
        {{"big.raw"}, "pixview: big.raw" + big_note + "pixraw --fit 320x200 makes one that fits\n"},
        {{"--fit", "320x200", "big.png"}, ""},
        {{"--crop", "0,0,320,200", "big.png"}, ""},
    };
    for (const Case& c : cases) {
        const RunResult result = run_program(PIXVIEW_PATH, c.args, scratch_.work(), scratch_.root());
        EXPECT_EQ(result.status, 1) << testing::PrintToString(c.args);
        EXPECT_EQ(result.err, c.note + no_display) << testing::PrintToString(c.args);
    }
}
#endif

}  // namespace
