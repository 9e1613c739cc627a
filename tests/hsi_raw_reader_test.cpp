/*
 * Checks how HSI Raw headers, palettes and rows are read from bytes and streams, and how headers
 * and whole files are turned back into bytes. Most inputs are built in memory by the fixture,
 * which has its own writer, so the reader and the program's writer are each held against a second
 * account of the format. The stream tests depend on order: header, palette and rows are taken one
 * after another from wherever the last read stopped. Results are told apart as complete, ended or
 * failed, and words that a short file lacks must read as -1, which the check of the dimensions
 * then refuses.
 */
#include "conversion.h"
#include "hsi_raw_reader.h"
#include "picture_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

namespace {

using fixture::File;
using fixture::stream_of;
using pixhdr::ReadResult;

// For tests that look only at the fields. The result is dropped because a file that ends early
// still leaves a header worth checking.
pixhdr::RawHeader header_of(std::FILE* in)
{
    pixhdr::RawHeader header;
    static_cast<void>(pixhdr::read_raw_header(in, header));
    return header;
}

// A stream whose reads fail: a folder opens for reading, and every read of it is EISDIR.
File failing_stream()
{
    return File(std::fopen(".", "rb"));
}

TEST(ParseRawHeader, WordsAreBigEndianAndSigned)
{
    std::vector<std::uint8_t> bytes(32, 0);
    const std::uint8_t words[] = {0x01, 0x02, 0x80, 0x00, 0xFF, 0xFE};  // version, width, height
    // The words start at byte 6, after the magic, which stays zero here: parsing does not depend
    // on it. 0x8000 must come out as -32768 and 0xFFFE as -2.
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
    // The lone high byte 0x01 must not turn into a width of 256; half a word counts as missing.
    EXPECT_EQ(header.width, -1);
    EXPECT_EQ(header.height, -1);
}

// Our writer against the tests' own, which is written separately on purpose.
TEST(RawFileBytes, MatchTheFixturesWriterAndParseBack)
{
    fixture::Picture picture = fixture::patterned(5, 3, 7);
    picture.hordpi = 300;
    picture.verdpi = -2;
    // The version and the gamma are not passed, so the comparison of bytes below also holds
    // make_raw_header to the values that the fixture uses for them.
    const pixhdr::RawHeader header =
        pixhdr::make_raw_header(picture.width, picture.height, picture.colors(), picture.hordpi, picture.verdpi);
    EXPECT_EQ(pixhdr::raw_file_bytes(header, picture.palette, picture.pixels), fixture::raw_file(picture));

    const auto bytes = pixhdr::raw_header_bytes(header);
    const pixhdr::RawHeader back = pixhdr::parse_raw_header(bytes);
    // Comparing the bytes again covers every field at once, without naming each one.
    EXPECT_EQ(pixhdr::raw_header_bytes(back), bytes);
    EXPECT_TRUE(pixhdr::has_raw_magic(back));
    EXPECT_EQ(back.verdpi, -2);
}

TEST(ReadRawHeader, ReadsAllFieldsInOrder)
{
    fixture::Picture picture = fixture::patterned(300, 200, 16);
    picture.version = 0x1234;
    picture.hordpi = 0xFFFF;
    std::vector<std::uint8_t> raw = fixture::raw_file(picture);
    File in = stream_of(raw);

    pixhdr::RawHeader header;
    EXPECT_EQ(pixhdr::read_raw_header(in.get(), header), ReadResult::complete);
    EXPECT_TRUE(pixhdr::has_raw_magic(header));
    EXPECT_EQ(header.version, 0x1234);
    EXPECT_EQ(header.width, 300);
    EXPECT_EQ(header.height, 200);
    EXPECT_EQ(header.colors, 16);
    EXPECT_EQ(header.hordpi, -1);
    EXPECT_EQ(header.verdpi, 72);
    EXPECT_EQ(header.gamma, 100);
    // The read takes the whole header, with the bytes after the gamma, and nothing more, so the
    // palette comes next in the stream.
    EXPECT_EQ(std::ftell(in.get()), 32);
}

TEST(ReadRawHeader, ShortFilesLeaveTheMagicZeroedAndWordsMinusOne)
{
    File tiny = stream_of({'m', 'h', 'w'});
    pixhdr::RawHeader header;
    EXPECT_EQ(pixhdr::read_raw_header(tiny.get(), header), ReadResult::ended);
    // The bytes that were there are kept, and the rest of the magic is zero.
    EXPECT_EQ(header.magic[2], 'w');
    EXPECT_EQ(header.magic[3], 0);
    EXPECT_FALSE(pixhdr::has_raw_magic(header));
    EXPECT_EQ(header.width, -1);
    EXPECT_EQ(header.gamma, -1);

    // The magic alone passes its check; the missing words read as -1.
    File magic_only = stream_of({'m', 'h', 'w', 'a', 'n', 'h'});
    const pixhdr::RawHeader bare = header_of(magic_only.get());
    EXPECT_TRUE(pixhdr::has_raw_magic(bare));
    // The width and height are -1 here, so a file cut after its magic is stopped by this check and
    // not by the one for the magic.
    EXPECT_FALSE(pixhdr::has_usable_dimensions(bare));
}

TEST(RawMagic, IsCaseSensitive)
{
    // All letters in the wrong case, then one wrong letter at the end or at the start, so a
    // comparison that skips either end is noticed.
    for (const char* magic : {"MHWANH", "mhwanH", "mhwan ", "xhwanh"}) {
        File in = stream_of(fixture::raw_file(fixture::patterned(1, 1, 1), magic));
        EXPECT_FALSE(pixhdr::has_raw_magic(header_of(in.get()))) << magic;
    }
}

TEST(UsableDimensions, EachCountAtLeastOneAndPaletteWithin16Bits)
{
    struct Case {
        int width, height, colors;
        bool usable;
    };
    // A palette takes three bytes for each colour: 10922 colours make 32766 bytes, within a signed
    // 16-bit word, and 10923 make 32769, beyond it. 0x8000 and 0xFFFF read as negative counts.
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
        // The count of colours is given apart from the picture, whose palette is empty; the header
        // is all that this check needs.
        File in = stream_of(fixture::raw_header(picture, c.colors));
        EXPECT_EQ(pixhdr::has_usable_dimensions(header_of(in.get())), c.usable)
            << c.width << " x " << c.height << ", " << c.colors << " colours";
    }
}

TEST(CompleteFileSize, HeaderPalettePixelsWithoutOverflow)
{
    pixhdr::RawHeader header;
    header.width = 32767;
    header.height = 32767;
    header.colors = 256;
    // The sum is 1073677089, far beyond 16 bits, so the size must be worked out in a wider type
    // than the header's words.
    EXPECT_EQ(pixhdr::complete_file_size(header), 32u + 768u + 32767ull * 32767ull);
}

TEST(ReadRawParts, PaletteAndRowsAsTheFileHoldsThemAndAShortFileEnds)
{
    pixhdr::RawHeader header;
    header.colors = 2;
    // Two colours take the first six bytes and a row of three the next three. The two bytes left
    // are too few for another row, so that read must say ended.
    File in = stream_of({0, 3, 4, 130, 255, 252, 1, 2, 3, 4, 5});
    std::vector<std::uint8_t> palette;
    ASSERT_EQ(pixhdr::read_raw_palette(in.get(), header, palette), ReadResult::complete);
    // The palette comes back unscaled here; only read_picture_head brings it down to six bits.
    EXPECT_EQ(palette, (std::vector<std::uint8_t>{0, 3, 4, 130, 255, 252}));
    // The size of the vector says how many bytes a row has.
    std::vector<std::uint8_t> row(3);
    EXPECT_EQ(pixhdr::read_raw_row(in.get(), row), ReadResult::complete);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(pixhdr::read_raw_row(in.get(), row), ReadResult::ended);

    // Four bytes where the palette needs six.
    File short_file = stream_of({10, 20, 30, 40});
    EXPECT_EQ(pixhdr::read_raw_palette(short_file.get(), header, palette), ReadResult::ended);
}

TEST(ReadRawParts, AFailedReadIsNotAnEndOfFile)
{
    pixhdr::RawHeader header;
    header.colors = 2;
    for (int part = 0; part < 3; ++part) {
        // A new stream for each part, so that an error left by one read cannot decide the next
        // result.
        const File in = failing_stream();
        ASSERT_NE(in, nullptr);
        pixhdr::RawHeader read;
        // Room for six bytes, so the row read has something to ask for and meets the error.
        std::vector<std::uint8_t> bytes(6);
        const ReadResult result = part == 0   ? pixhdr::read_raw_header(in.get(), read)
                                  : part == 1 ? pixhdr::read_raw_palette(in.get(), header, bytes)
                                              : pixhdr::read_raw_row(in.get(), bytes);
        EXPECT_EQ(result, ReadResult::failed) << "part " << part;
    }
}

TEST(ReadPictureHead, ScalesThePaletteToSixBits)
{
    fixture::Picture picture = fixture::patterned(1, 1, 2);
    picture.palette = {0, 3, 4, 130, 255, 252};
    const std::vector<std::uint8_t> raw = fixture::raw_file(picture);
    File in = stream_of(raw);
    const auto head = pixhdr::read_picture_head(in.get(), raw.size());
    ASSERT_TRUE(head);
    // The same bytes that read_raw_palette hands over unchanged are divided by four here, so 255
    // and 252 both become 63.
    EXPECT_EQ(head->palette, (std::vector<std::uint8_t>{0, 0, 1, 32, 63, 63}));
}

}  // namespace
