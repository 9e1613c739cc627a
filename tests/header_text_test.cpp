// The text the converter writes, produced in-process through the reader and the writer.
#include "conversion.h"
#include "header_writer.h"
#include "picture_fixture.h"
#include "hsi_raw_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using fixture::Picture;

// The program's own two steps, in-process: the picture's head, then the rows.
std::string convert(const std::vector<std::uint8_t>& raw)
{
    fixture::File in = fixture::stream_of(raw);
    // The head and the rows come from the same stream, so the head must be read first:
    // convert_rows goes on where it stopped.
    const auto head = pixhdr::read_picture_head(in.get(), raw.size());
    EXPECT_TRUE(head.has_value());
    // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that returns
    // a value, so this return keeps the missing head from being dereferenced.
    if (!head)
        return {};

    fixture::File out(std::tmpfile());
    pixhdr::HeaderWriter writer(out.get());
    writer.write_preamble(head->header, head->palette);
    EXPECT_EQ(pixhdr::convert_rows(in.get(), head->header, writer), pixhdr::RowsResult::written);
    // The text is read back only after the writer has finished.
    EXPECT_TRUE(writer.finish());
    return fixture::contents(out.get());
}

std::string convert(const Picture& picture) { return convert(fixture::raw_file(picture)); }

TEST(HeaderText, SixteenColoursThreeByTwo)
{
    Picture picture;
    picture.width = 3;
    picture.height = 2;
    // Entry i scales to (4i, 63 - 4i, 0): entry 1 holds 16 and 236, printed as 4 and 59.
    for (int i = 0; i < 16; ++i)
        picture.palette.insert(picture.palette.end(),
                               {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(252 - i * 16), 0});
    // 255 lies outside the 16 colours and is still printed as it is. The final 9 gets a line of
    // its own, although its row has only three values.
    picture.pixels = {1, 2, 15, 0, 255, 9};

    EXPECT_EQ(convert(picture),
              "#define PICDATA_COLORS 16\n"
              "#define PICDATA_HORDPI 72\n"
              "#define PICDATA_VERDPI 72\n"
              "#define PICDATA_GAMMA 100\n"
              "#define PICDATA_WIDTH 3\n"
              "#define PICDATA_HEIGHT 2\n"
              "unsigned char PALDATA[48] = {\n"
              "0,63,0, 4,59,0, 8,55,0, 12,51,0, 16,47,0,\n"
              "20,43,0, 24,39,0, 28,35,0, 32,31,0, 36,27,0,\n"
              "40,23,0, 44,19,0, 48,15,0, 52,11,0, 56,7,0,\n"
              "60,3,0 };\n"
              "\n"
              "char PICDATA[2][3] = {\n"
              "1,2,15,\n"
              "0,255,\n"
              "9 };");
}

TEST(HeaderText, PaletteBytesScaleToSixBits)
{
    Picture picture;
    // Each byte is divided by four and rounded down: 3 gives 0, 4 gives 1, 130 gives 32 and 255
    // gives 63.
    picture.palette = {0, 3, 4, 130, 255, 255};
    picture.pixels = {7};
    const std::string text = convert(picture);
    EXPECT_NE(text.find("unsigned char PALDATA[6] = {\n0,0,1, 32,63,63 };\n\nchar PICDATA[1][1] = {\n7 };"),
              std::string::npos)
        << text;
}

TEST(HeaderText, WordsWithTheTopBitSetArePrintedNegative)
{
    Picture picture = fixture::patterned(1, 1, 1);
    // The lowest value, -1 and the highest value of a signed 16-bit word.
    picture.hordpi = 0x8000;
    picture.verdpi = 0xFFFF;
    picture.gamma = 0x7FFF;
    const std::string text = convert(picture);
    EXPECT_NE(text.find("#define PICDATA_HORDPI -32768\n#define PICDATA_VERDPI -1\n#define PICDATA_GAMMA 32767\n"),
              std::string::npos)
        << text;
}

TEST(HeaderText, VersionAndReservedBytesDoNotShow)
{
    Picture picture = fixture::patterned(2, 2, 2);
    std::vector<std::uint8_t> plain = fixture::raw_file(picture);
    std::vector<std::uint8_t> odd = plain;
    // Bytes 6 and 7 are the version, and 20 to 31 are the rest of the 32-byte header after the
    // gamma. Only these change, so the two texts must be equal.
    odd[6] = 0xAB;
    odd[7] = 0xCD;
    for (std::size_t i = 20; i < 32; ++i)
        odd[i] = 0xEE;
    EXPECT_EQ(convert(odd), convert(plain));
}

struct Shape {
    int width;
    int height;
    int colors;
};

class HeaderLayout : public testing::TestWithParam<Shape> {};

// Palette lines of five entries, pixel lines of thirty values, and the closing of each array.
TEST_P(HeaderLayout, MatchesPlainlyFormattedText)
{
    const Shape shape = GetParam();
    const Picture picture = fixture::patterned(shape.width, shape.height, shape.colors);
    EXPECT_EQ(convert(picture), fixture::expected_header(picture));
}

// Five and six colours lie on either side of a full palette line, and widths 30, 31, 60 and 61 on
// either side of full pixel lines. 10922 is the largest palette whose byte count, 32766, fits a
// signed 16-bit word.
INSTANTIATE_TEST_SUITE_P(
    PalettesAndWidths, HeaderLayout,
    testing::Values(Shape{1, 1, 1}, Shape{1, 3, 3}, Shape{2, 2, 5}, Shape{2, 2, 6}, Shape{2, 2, 256},
                    Shape{30, 3, 16}, Shape{31, 3, 16}, Shape{60, 2, 16}, Shape{61, 2, 16},
                    Shape{61, 1, 16}, Shape{30, 1, 4}, Shape{320, 200, 256}, Shape{10922, 2, 10922}),
    [](const testing::TestParamInfo<Shape>& info) {
        // GoogleTest wants test names that are unique and made of letters, digits and underscores,
        // such as 320x200_256colours.
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
               std::to_string(info.param.colors) + "colours";
    });

// Lines of 30 equal values take a shortcut; lines that differ from that in one place must not.
TEST(HeaderText, LinesOfEqualValuesAndNearMisses)
{
    Picture picture = fixture::patterned(60, 16, 256);  // 32 lines of 30
    // Only the size and the palette of the pattern are kept; the lines below supply all 960
    // pixels.
    picture.pixels.clear();
    // The odd value differs from the others in its lowest bit alone. Position -1 matches no pixel,
    // which leaves the line uniform.
    const auto add_line = [&](std::uint8_t value, int odd_position = -1) {
        for (int i = 0; i < 30; ++i)
            picture.pixels.push_back(i == odd_position ? static_cast<std::uint8_t>(value ^ 1) : value);
    };
    for (const int odd : {-1, 0, 7, 8, 21, 22, 29}) {  // every word of the comparison
        // The line of 200 parts the groups, so the first line of 7 follows another value and the
        // next one follows its equal.
        add_line(200);
        add_line(7);
        add_line(7, odd);  // right after a line of the same value
    }
    // Values of one, two and three digits, with repeats of 255 and 0. These 11 lines and the 21
    // above make the 32 that the picture needs.
    for (const int value : {0, 9, 10, 99, 100, 255, 255, 0, 0, 0, 1})
        add_line(static_cast<std::uint8_t>(value));
    ASSERT_EQ(picture.pixels.size(), 60u * 16u);
    EXPECT_EQ(convert(picture), fixture::expected_header(picture));
}

// The layouts that are easy to get wrong, written out.
TEST(HeaderText, PixelLinesAtTheEdges)
{
    const auto pixel_text = [](const Picture& picture) {
        const std::string text = convert(picture);
        // The search for the opening starts at PICDATA because the palette's array opens with the
        // same characters; 6 is their length.
        return text.substr(text.find("] = {\n", text.find("char PICDATA")) + 6);
    };
    Picture column = fixture::patterned(1, 3, 1);  // pixels 0, 7, 14
    EXPECT_EQ(pixel_text(column), "0,\n7,\n14 };");

    Picture single = fixture::patterned(1, 1, 1);
    EXPECT_EQ(pixel_text(single), "0 };");

    Picture thirty = fixture::patterned(30, 1, 1);
    std::string line;
    for (int x = 0; x < 29; ++x)
        line += std::to_string(x * 7) + ",";
    // The last pixel starts a new line even where it would have been the thirtieth value: 29
    // values, then 203.
    EXPECT_EQ(pixel_text(thirty), line + "\n203 };");

    Picture thirty_one = fixture::patterned(31, 1, 1);
    // Here the break after thirty values and the one before the last pixel fall together, and only
    // one is written.
    EXPECT_EQ(pixel_text(thirty_one), line + "203,\n210 };");
}

TEST(HeaderText, PaletteLinesAtTheEdges)
{
    const auto palette_text = [](int colors) {
        Picture picture;
        // Multiples of four scale back to 0, 1, 2 and so on, so the printed numbers show the order
        // of the bytes.
        for (int i = 0; i < colors * 3; ++i)
            picture.palette.push_back(static_cast<std::uint8_t>(i * 4));
        picture.pixels = {0};
        const std::string text = convert(picture);
        const auto start = text.find("= {\n") + 4;
        // The cut ends just before the pixel array, so the blank line between the arrays is
        // checked too.
        return text.substr(start, text.find("char PICDATA") - start);
    };
    EXPECT_EQ(palette_text(1), "0,1,2 };\n\n");
    EXPECT_EQ(palette_text(3), "0,1,2, 3,4,5, 6,7,8 };\n\n");
    // A fifth entry that is also the last is closed on its line; only a sixth one brings a line
    // break.
    EXPECT_EQ(palette_text(5), "0,1,2, 3,4,5, 6,7,8, 9,10,11, 12,13,14 };\n\n");
    EXPECT_EQ(palette_text(6), "0,1,2, 3,4,5, 6,7,8, 9,10,11, 12,13,14,\n15,16,17 };\n\n");
}

}  // namespace
