// The sizes that --fit and --fill give, the part --crop takes, and their values on the
// command line: pure arithmetic, checked against sizes worked out by hand. The screen's
// pixels are 1.2 times as tall as wide unless --square-pixels; each side is rounded to the
// nearest whole pixel, a half up, and is at least 1.
#include "command_line.h"
#include "geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pixraw::Plan;
using pixraw::Region;
using pixraw::Scaling;
using pixraw::Shape;
using pixraw::Size;

// Sizes are compared as text such as 320x150, so that a failure prints both sizes readably.
std::string shown(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

TEST(ScalingGeometry, FitSizes)
{
    struct Case {
        Size picture;
        Size box;
        // True leaves out the 1.2 factor for the screen's tall pixels.
        bool square;
        Size fitted;
    };
    // The side that reaches the box first sets the scale and the other follows from it. For 1920 x
    // 1080 the width does: 320 * 1080 / 1920 is 180 rows on square pixels, and 180 / 1.2 = 150 on
    // the screen's. For 512 x 512 the height does: 200 columns on square pixels, 200 * 1.2 = 240
    // on the screen's.
    const Case cases[] = {
        // wide, square, tall and 4:3 pictures into the screen, on its pixels and on square ones
        {{1920, 1080}, {320, 200}, false, {320, 150}},
        {{1920, 1080}, {320, 200}, true, {320, 180}},
        {{512, 512}, {320, 200}, false, {240, 200}},
        {{512, 512}, {320, 200}, true, {200, 200}},
        {{1080, 1920}, {320, 200}, false, {135, 200}},
        {{1080, 1920}, {320, 200}, true, {113, 200}},  // 112.5, a half up
        {{640, 480}, {320, 200}, false, {320, 200}},   // 4:3 fills the 4:3 screen
        {{320, 200}, {320, 200}, false, {320, 167}},   // square pixels at 16:10 need fewer rows
        {{320, 200}, {320, 200}, true, {320, 200}},
        // odd sizes, enlarged and reduced
        {{333, 777}, {320, 200}, false, {103, 200}},   // 102.86
        {{7, 5}, {320, 200}, false, {320, 190}},       // 190.48
        {{2, 1}, {3, 10}, true, {3, 2}},               // 1.5, a half up
        // one-pixel results: never 0
        {{1000, 1}, {320, 200}, false, {320, 1}},      // 0.27
        {{1, 1000}, {320, 200}, false, {1, 200}},      // 0.24
        {{1, 1}, {320, 200}, false, {240, 200}},
        {{4096, 4096}, {1, 1}, false, {1, 1}},
        {{32767, 1}, {32767, 512}, true, {32767, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(pixraw::fit_size(c.picture, c.box, c.square)), shown(c.fitted))
            << shown(c.picture) << " into " << shown(c.box) << (c.square ? " (square)" : "");
}

// The expected region is in the picture's own pixels, not the box's: the largest centred part with
// the box's proportions, before any scaling.
TEST(ScalingGeometry, FillTakesTheMiddleWithTheBoxsLook)
{
    struct Case {
        Size picture;
        Size box;
        bool square;
        Region middle;
    };
    // On the screen's pixels 320 x 200 looks like 320 x 240, which is 4:3. A picture 1080 high
    // therefore keeps 1080 * 4 / 3 = 1440 columns, starting at (1920 - 1440) / 2 = 240. With
    // square pixels the ratio is 1.6, giving 1728 columns from 96. When the remainder is odd, the
    // smaller half goes before the region: 999 spare rows put 499 above.
    const Case cases[] = {
        {{1920, 1080}, {320, 200}, false, {240, 0, 1440, 1080}},
        {{1920, 1080}, {320, 200}, true, {96, 0, 1728, 1080}},
        {{512, 512}, {320, 200}, false, {0, 64, 512, 384}},
        {{512, 512}, {320, 200}, true, {0, 96, 512, 320}},
        {{1080, 1920}, {320, 200}, false, {0, 555, 1080, 810}},
        {{640, 480}, {320, 200}, false, {0, 0, 640, 480}},     // the box's own look: all of it
        {{333, 777}, {320, 200}, false, {0, 263, 333, 250}},   // 249.75 rows; 527 left, 263 above
        {{1, 1000}, {320, 200}, false, {0, 499, 1, 1}},        // 0.75 of a row: one
        {{1000, 1}, {320, 200}, false, {499, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const Region middle = pixraw::fill_region(c.picture, c.box, c.square);
        EXPECT_EQ(middle, c.middle) << shown(c.picture) << " filling " << shown(c.box) << ": " << middle.x << ","
                                    << middle.y << "," << middle.width << "," << middle.height;
    }
}

// The crop's corner is counted in the whole picture, and so is the planned region, even after fill
// has narrowed the crop further.
TEST(ScalingGeometry, CropComesFirstAndMustLieWithinThePicture)
{
    const Size picture{1920, 1080};
    struct Case {
        Scaling scaling;
        Plan plan;
    };
    // In the second case fill keeps 384 of the crop's 512 rows and skips 64, so the region starts
    // at row 100 + 64 = 164. In the first, fit gives 200 * 960 / 1080 * 1.2 = 213.3, rounded to
    // 213 columns. Without a box the target has the region's own size, and without a crop the
    // region is taken from the full picture. The one-pixel crop at 1919, 1079 touches the last
    // valid corner.
    const Case cases[] = {
        {{Region{0, 0, 960, 1080}, Size{320, 200}, Shape::fit}, {{0, 0, 960, 1080}, {213, 200}}},
        {{Region{100, 100, 512, 512}, Size{320, 200}, Shape::fill}, {{100, 164, 512, 384}, {320, 200}}},
        {{Region{1919, 1079, 1, 1}, {}, Shape::fit}, {{1919, 1079, 1, 1}, {1, 1}}},
        {{{}, Size{320, 200}, Shape::fill}, {{240, 0, 1440, 1080}, {320, 200}}},
        {{}, {{0, 0, 1920, 1080}, {1920, 1080}}},
    };
    for (const Case& c : cases) {
        const auto plan = pixraw::plan_scaling(picture, c.scaling);
        // Stops here on a refusal, since the lines below dereference the plan.
        ASSERT_TRUE(plan) << plan.refusal().message;
        EXPECT_EQ(*plan, c.plan) << plan->from.x << "," << plan->from.y << "," << plan->from.width << ","
                                 << plan->from.height << " to " << shown(plan->to);
    }

    // Each crop oversteps by a single pixel: 1900 + 21 = 1921 columns, a corner on row 1080 when
    // the last row is 1079, and 1081 rows.
    for (const Region crop : {Region{1900, 0, 21, 10}, Region{0, 1080, 1, 1}, Region{0, 0, 1920, 1081}}) {
        Scaling scaling;
        scaling.crop = crop;
        const auto plan = pixraw::plan_scaling(picture, scaling);
        ASSERT_FALSE(plan);
        EXPECT_EQ(plan.refusal().status, pixhdr::ExitStatus::wrong_arguments);
        EXPECT_EQ(plan.refusal().message, "--crop " + std::to_string(crop.x) + "," + std::to_string(crop.y) + "," +
                                              std::to_string(crop.width) + "," + std::to_string(crop.height) +
                                              " does not lie within its 1920 x 1080 pixels: the corner is "
                                              "counted from 0, 0 at the top left");
    }
}

// Exactly 320 x 200 earns no note, while one pixel more on either side does, even if the other
// side is tiny. The caller's advice ends the text unchanged.
TEST(ScalingGeometry, OnlyAPictureLargerThanTheScreenIsNoted)
{
    EXPECT_FALSE(pixraw::larger_than_screen({320, 200}, "advice"));
    EXPECT_FALSE(pixraw::larger_than_screen({1, 1}, "advice"));
    EXPECT_EQ(pixraw::larger_than_screen({321, 200}, "advice").value_or(""),
              "is 321 x 200 pixels, larger than the 320 x 200 screen, which shows its middle: advice");
    EXPECT_TRUE(pixraw::larger_than_screen({1, 201}, "advice"));
}

// The options' values as the command line takes them, and the refusals of those it does not.
TEST(ScalingGeometry, OptionsOnTheCommandLine)
{
    struct Case {
        std::vector<std::string> args;
        std::string refusal;  // empty when the line is taken
    };
    // The middle of the refusal, shared by --fit and --fill: the option's name goes in front and
    // the refused value, exactly as typed, behind.
    const std::string size_words = " takes a size WxH, each side 1 to 32767 and 16777216 pixels (4096 x 4096) at most, "
                                   "not ";
    const std::string crop_words = "--crop takes X,Y,W,H: the corner from 0 and the size from 1, each at most 32767, not ";
    // Both limits of a size are tried at their edges. 32767 x 512 is 16776704 pixels and passes;
    // 32767 x 513 is 16809471 and is refused although each side is allowed; 32768 x 1 fails on its
    // side alone. Signs, a capital X and a trailing space are refused, not skipped over.
    const Case cases[] = {
        {{"--fit", "320x200"}, ""},
        {{"--fill=1x1", "--square-pixels", "--filter", "nearest"}, ""},
        {{"--fit", "4096x4096"}, ""},
        {{"--fit", "32767x512"}, ""},
        {{"--fit", "32767x513"}, "--fit" + size_words + "32767x513"},
        {{"--fit", "32768x1"}, "--fit" + size_words + "32768x1"},
        {{"--fill", "0x5"}, "--fill" + size_words + "0x5"},
        {{"--fit", "320X200"}, "--fit" + size_words + "320X200"},
        {{"--fit", "320x"}, "--fit" + size_words + "320x"},
        {{"--fit", "+320x200"}, "--fit" + size_words + "+320x200"},
        {{"--fit", "320x200 "}, "--fit" + size_words + "320x200 "},
        {{"--crop", "0,0,1,1"}, ""},
        {{"--crop", "0,0,0,1"}, crop_words + "0,0,0,1"},
        {{"--crop", "-1,0,5,5"}, crop_words + "-1,0,5,5"},
        {{"--crop", "1,2,3"}, crop_words + "1,2,3"},
        {{"--crop", "1,2,3,4,5"}, crop_words + "1,2,3,4,5"},
        {{"--filter", "blur", "--fit", "1x1"}, "--filter takes nearest or smooth, not blur"},
        {{"--fit", "320x200", "--fill", "320x200"}, "--fit and --fill do not go together: give one of them"},
        {{"--fit", "10x10", "--fit", "320x200"}, "--fit is given twice, 10x10 and 320x200: give it once"},
        {{"--square-pixels"}, "--square-pixels goes with --fit or --fill, which scale the picture"},
        {{"--crop", "0,0,5,5", "--filter", "smooth"}, "--filter goes with --fit or --fill, which scale the picture"},
        {{"--fit"}, "--fit needs a value: see pixraw(1)"},
        {{"--square-pixels=yes", "--fit", "1x1"}, "--square-pixels takes no value"},
    };
    for (const Case& c : cases) {
        // Both file names are given in every case, so a refusal can only come from the options
        // under test.
        std::vector<std::string> args = {"in.png", "out.raw"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto line = pixraw::parse_command_line(args);
        EXPECT_EQ(line ? "" : line.refusal().message, c.refusal) << testing::PrintToString(c.args);
        if (!line) {
            EXPECT_EQ(line.refusal().status, pixhdr::ExitStatus::wrong_arguments);
        }
    }

    // Options may come before the file names, and a value may follow its option or be joined to it
    // with an equals sign.
    const auto line = pixraw::parse_command_line({"--fit", "320x200", "--crop", "1,2,3,4", "--filter=smooth", "a", "b"});
    ASSERT_TRUE(line);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(line->scaling.box, (Size{320, 200}));
    EXPECT_EQ(line->scaling.crop, (Region{1, 2, 3, 4}));
    EXPECT_EQ(line->scaling.shape, Shape::fit);
    EXPECT_EQ(line->scaling.filter, pixraw::Filter::smooth);
    // Counts options, not words: --fit and --crop take two words each and --filter=smooth one, yet
    // the count is 3.
    EXPECT_EQ(line->options, 3);
}

}  // namespace
