/*
 * Checks how the 32-byte HSI Raw header, the palette and the pixel rows are decoded, both from
 * bytes in memory and from a stream. The fixture builds pictures and their file bytes, which are
 * turned into streams and handed to the reader. Reading a header and judging it are separate
 * steps: a short or odd file still gives a header, with -1 for missing words, and has_raw_magic
 * and has_usable_dimensions then decide whether it will do. Palette and row reads report a short
 * stream through their return value instead.
 */
#include "picture_fixture.h"
#include "raw_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

namespace {

using fixture::File;
using fixture::stream_of;

TEST(ParseRawHeader, WordsAreBigEndianAndSigned)
{
    // The words start at offset 6, after the six bytes of the magic, which stay zero here: parsing
    // does not depend on them. As signed 16-bit values, 0x8000 is -32768 and 0xFFFE is -2.
    std::vector<std::uint8_t> bytes(32, 0);
    const std::uint8_t words[] = {0x01, 0x02, 0x80, 0x00, 0xFF, 0xFE};  // version, width, height
    std::copy(std::begin(words), std::end(words), bytes.begin() + 6);
    const pixhdr::RawHeader header = pixhdr::parse_raw_header(bytes);
    EXPECT_EQ(header.version, 0x0102);
    EXPECT_EQ(header.width, -32768);
    EXPECT_EQ(header.height, -2);
}

TEST(ParseRawHeader, AWordCutByTheEndReadsMinusOne)
{
    // 9 bytes: the version whole, the width's high byte only.
    const std::vector<std::uint8_t> bytes = {'m', 'h', 'w', 'a', 'n', 'h', 0x00, 0x04, 0x01};
    const pixhdr::RawHeader header = pixhdr::parse_raw_header(bytes);
    EXPECT_EQ(header.version, 4);
    // The lone high byte 0x01 is not kept as 0x0100: half a word counts as a missing one.
    EXPECT_EQ(header.width, -1);
    EXPECT_EQ(header.height, -1);
}

// Our writer against the tests' own, which is written separately on purpose.
TEST(RawFileBytes, MatchTheFixturesWriterAndParseBack)
{
    fixture::Picture picture = fixture::patterned(5, 3, 7);
    picture.hordpi = 300;
    // A negative value shows that the sign survives both writing and parsing.
    picture.verdpi = -2;
    const pixhdr::RawHeader header =
        pixhdr::make_raw_header(picture.width, picture.height, picture.colors(), picture.hordpi, picture.verdpi);
    EXPECT_EQ(pixhdr::raw_file_bytes(header, picture.palette, picture.pixels), fixture::raw_file(picture));

    const auto bytes = pixhdr::raw_header_bytes(header);
    const pixhdr::RawHeader back = pixhdr::parse_raw_header(bytes);
    EXPECT_EQ(pixhdr::raw_header_bytes(back), bytes);
    EXPECT_TRUE(pixhdr::has_raw_magic(back));
    EXPECT_EQ(back.verdpi, -2);
}

TEST(ReadHeader, ReadsAllFieldsInOrder)
{
    fixture::Picture picture = fixture::patterned(300, 200, 16);
    picture.version = 0x1234;
    // Written as 0xFFFF, it must read back as -1, the same value that a missing word gives.
    picture.hordpi = 0xFFFF;
    std::vector<std::uint8_t> raw = fixture::raw_file(picture);
    File in = stream_of(raw);

    const pixhdr::RawHeader header = pixhdr::read_header(in.get());
    EXPECT_TRUE(pixhdr::has_raw_magic(header));
    EXPECT_EQ(header.version, 0x1234);
    EXPECT_EQ(header.width, 300);
    EXPECT_EQ(header.height, 200);
    EXPECT_EQ(header.colors, 16);
    EXPECT_EQ(header.hordpi, -1);
    EXPECT_EQ(header.verdpi, 72);
    EXPECT_EQ(header.gamma, 100);
    // Exactly the header is consumed, which leaves the stream at the first palette byte.
    EXPECT_EQ(std::ftell(in.get()), 32);
}

TEST(ReadHeader, ShortFilesLeaveTheMagicZeroedAndWordsMinusOne)
{
    File tiny = stream_of({'m', 'h', 'w'});
    const pixhdr::RawHeader header = pixhdr::read_header(tiny.get());
    // The magic bytes that did arrive are kept and the rest are zero, so the comparison with the
    // full magic fails.
    EXPECT_EQ(header.magic[2], 'w');
    EXPECT_EQ(header.magic[3], 0);
    EXPECT_FALSE(pixhdr::has_raw_magic(header));
    EXPECT_EQ(header.width, -1);
    EXPECT_EQ(header.gamma, -1);

    // The magic alone passes its check; the missing words read as -1.
    File magic_only = stream_of({'m', 'h', 'w', 'a', 'n', 'h'});
    const pixhdr::RawHeader bare = pixhdr::read_header(magic_only.get());
    EXPECT_TRUE(pixhdr::has_raw_magic(bare));
    EXPECT_FALSE(pixhdr::has_usable_dimensions(bare));
}

TEST(RawMagic, IsCaseSensitive)
{
    // All capitals, a wrong last letter, a space for the last letter and a wrong first letter:
    // every one of the six bytes has to match.
    for (const char* magic : {"MHWANH", "mhwanH", "mhwan ", "xhwanh"}) {
        File in = stream_of(fixture::raw_file(fixture::patterned(1, 1, 1), magic));
        EXPECT_FALSE(pixhdr::has_raw_magic(pixhdr::read_header(in.get()))) << magic;
    }
}

TEST(UsableDimensions, EachCountAtLeastOneAndPaletteWithin16Bits)
{
    struct Case {
        int width, height, colors;
        bool usable;
    };
    // The palette takes three bytes a colour: 10922 colours make 32766 bytes, which still fits a
    // signed 16-bit count, while 10923 make 32769. The sizes 0x8000 and 0xFFFF read back as -32768
    // and -1, and so fall below one.
    const Case cases[] = {
        {1, 1, 1, true},          {32767, 32767, 1, true},  {1, 1, 10922, true},
        {1, 1, 10923, false},     {0, 1, 1, false},         {1, 0, 1, false},
        {1, 1, 0, false},         {0x8000, 1, 1, false},    {1, 0xFFFF, 1, false},
        {1, 1, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        fixture::Picture picture;
        picture.width = c.width;
        picture.height = c.height;
        // The stream holds a header alone, since the check looks at nothing beyond it.
        File in = stream_of(fixture::raw_header(picture, c.colors));
        EXPECT_EQ(pixhdr::has_usable_dimensions(pixhdr::read_header(in.get())), c.usable)
            << c.width << " x " << c.height << ", " << c.colors << " colours";
    }
}

TEST(CompleteFileSize, HeaderPalettePixelsWithoutOverflow)
{
    pixhdr::RawHeader header;
    header.width = 32767;
    header.height = 32767;
    header.colors = 256;
    // 32 + 256 * 3 + 32767 * 32767 = 1073677089 bytes. The ull suffix makes the expected product
    // 64 bits wide.
    EXPECT_EQ(pixhdr::complete_file_size(header), 32u + 768u + 32767ull * 32767ull);
}

TEST(ReadPalette, ScalesToSixBitsAndReportsAShortFile)
{
    // Each value is divided by 4, rounding down: 3 gives 0, 4 gives 1, 130 gives 32, and both 252
    // and 255 give 63.
    File in = stream_of({0, 3, 4, 130, 255, 252});
    std::vector<std::uint8_t> palette;
    ASSERT_TRUE(pixhdr::read_palette(in.get(), 2, palette));
    EXPECT_EQ(palette, (std::vector<std::uint8_t>{0, 0, 1, 32, 63, 63}));

    // Two colours need six bytes and the stream has four.
    File short_file = stream_of({10, 20, 30, 40});
    EXPECT_FALSE(pixhdr::read_palette(short_file.get(), 2, palette));
}

TEST(ReadRow, ReportsARowCutShort)
{
    File in = stream_of({1, 2, 3, 4, 5});
    std::vector<std::uint8_t> row(3);
    EXPECT_TRUE(pixhdr::read_row(in.get(), row));
    EXPECT_EQ(row, (std::vector<std::uint8_t>{1, 2, 3}));
    // The row's size sets how many bytes are asked for; the second call finds only two of its
    // three.
    EXPECT_FALSE(pixhdr::read_row(in.get(), row));
}

}  // namespace
