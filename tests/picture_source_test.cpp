// The named sources that pixhdr-source writes, made in-process from pictures held in memory:
// the data source read back (its literals decoded as a C compiler decodes them, or its
// numbers), the frames cut from a sheet compared with the sheet's pixels, and the
// declarations header's text, which programs include.
#include "picture_fixture.h"
#include "picture_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pixhdr::SourceKind;
using pixhdr::SourceLanguage;
using Bytes = std::vector<std::uint8_t>;

class HeldRows final : public pixhdr::PictureRows {
public:
    HeldRows(const Bytes& pixels, std::size_t available) : pixels_(pixels), available_(available) {}
    bool next(std::span<std::uint8_t> row) override
    {
        if (available_ - at_ < row.size())
            return false;
        std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(at_), row.size(), row.begin());
        at_ += row.size();
        return true;
    }

private:
    const Bytes& pixels_;
    std::size_t available_;
    std::size_t at_ = 0;
};

pixhdr::SourcePicture picture_of(int width, int height, int colours)
{
    pixhdr::SourcePicture picture{pixhdr::make_raw_header(width, height, colours, 96, 48, 100), {}};
    for (int i = 0; i < colours * 3; ++i)
        picture.palette.push_back(static_cast<std::uint8_t>(i % 64));
    return picture;
}

// Pixel (x, y) of a sheet: different for every pixel of a small one, so that a frame cut
// from the wrong place shows.
Bytes sheet_pixels(int width, int height)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint8_t>((y * 37 + x * 11) % 256));
    return pixels;
}

struct Written {
    bool whole = false;
    bool rows_ended = false;
    std::string text;
    std::string frames;  // a C sheet's <name>_frames.inc
    long long packed_bytes = 0;

    // Where the form any compiler takes is: a C sheet's in its file of frames.
    const std::string& portable() const { return frames.empty() ? text : frames; }
};

Written write(const pixhdr::SourceRequest& request, const pixhdr::SourcePicture& picture, const Bytes& pixels,
              int frames = 0, std::size_t available = SIZE_MAX)
{
    HeldRows rows(pixels, std::min(available, pixels.size()));
    fixture::File out(std::tmpfile());
    Written written;
    written.whole = pixhdr::write_data_source(out.get(), request, picture, &rows, frames, written.rows_ended,
                                              &written.packed_bytes, &written.frames);
    written.text = fixture::contents(out.get());
    EXPECT_EQ(written.frames.empty(), !pixhdr::has_frames_source(request) || !written.whole);
    return written;
}

// The text from the line that starts with `start` to `end`: the line "};", or the palette's
// last " };".
std::string definition(const std::string& text, const std::string& start, const std::string& ending = "\n};\n")
{
    const std::size_t begin = text.find(start);
    if (begin == std::string::npos)
        return {};
    const std::size_t end = text.find(ending, begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The arrays' bytes as a C compiler reads the initialiser: each string literal's characters,
// an octal escape taking up to three digits, each \x escape every hex digit after it; or
// each number of a list. Grouped as the literals or the brace levels below the outer list.
std::vector<Bytes> initialiser_groups(const std::string& initialiser)
{
    std::vector<Bytes> groups;
    std::size_t i = initialiser.find("= {");
    if (i == std::string::npos)
        return groups;
    i += 3;
    int depth = 0;
    Bytes numbers;
    while (i < initialiser.size()) {
        const char c = initialiser[i];
        if (c == '"') {
            Bytes literal;
            for (++i; initialiser[i] != '"'; ++i) {
                if (initialiser[i] != '\\') {
                    literal.push_back(static_cast<std::uint8_t>(initialiser[i]));
                    continue;
                }
                ++i;
                int value = 0;
                if (initialiser[i] == 'x') {
                    while (std::isxdigit(static_cast<unsigned char>(initialiser[i + 1])) != 0)
                        value = value * 16 + std::stoi(std::string(1, initialiser[++i]), nullptr, 16);
                } else if (initialiser[i] >= '0' && initialiser[i] <= '7') {
                    value = initialiser[i] - '0';
                    for (int digits = 1; digits < 3 && initialiser[i + 1] >= '0' && initialiser[i + 1] <= '7'; ++digits)
                        value = value * 8 + (initialiser[++i] - '0');
                } else {
                    value = initialiser[i];  // \" \\ \?
                }
                literal.push_back(static_cast<std::uint8_t>(value));
            }
            groups.push_back(literal);
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            std::size_t length = 0;
            numbers.push_back(static_cast<std::uint8_t>(std::stoi(initialiser.substr(i), &length)));
            i += length;
        } else {
            if (c == '{')
                ++depth;
            if (c == '}' && depth-- > 0 && !numbers.empty()) {
                groups.push_back(numbers);
                numbers.clear();
            }
            ++i;
        }
    }
    if (!numbers.empty())
        groups.push_back(numbers);
    return groups;
}

// The frames as they lie in the sheet, left to right, top to bottom, the first `count`.
std::vector<Bytes> expected_frames(const Bytes& sheet, int sheet_width, int width, int height, int count)
{
    std::vector<Bytes> frames;
    const int across = sheet_width / width;
    for (int f = 0; f < count; ++f) {
        Bytes frame;
        const int left = f % across * width;
        const int top = f / across * height;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                frame.push_back(sheet[static_cast<std::size_t>(y * sheet_width + x)]);
        frames.push_back(frame);
    }
    return frames;
}

// Each group of the C form is a row of a frame; a frame is its rows one after another.
std::vector<Bytes> frames_read_back(const std::vector<Bytes>& groups, SourceLanguage language, int height)
{
    if (language == SourceLanguage::cxx)
        return groups;
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i % static_cast<std::size_t>(height) == 0)
            frames.emplace_back();
        frames.back().insert(frames.back().end(), groups[i].begin(), groups[i].end());
    }
    return frames;
}

std::string language_name(SourceLanguage language)
{
    return language == SourceLanguage::c ? "C" : "C++";
}

TEST(PictureSource, EveryByteOfARowReadsBackFromItsLiteral)
{
    // Every value, then those that a careless literal gets wrong: digits after an escape
    // (\0 then '1' is not \01), a trigraph ??= , a quote, a backslash.
    Bytes row;
    for (int value = 0; value < 256; ++value)
        row.push_back(static_cast<std::uint8_t>(value));
    for (const char c : std::string("\0" "17" "\1" "8" "?" "?=" "\"\\" "\x7f" "9", 12))
        row.push_back(static_cast<std::uint8_t>(c));
    const int width = static_cast<int>(row.size());
    Bytes pixels = row;
    std::reverse(row.begin(), row.end());
    pixels.insert(pixels.end(), row.begin(), row.end());

    const pixhdr::SourcePicture picture = picture_of(width, 2, 256);
    const Written written = write({"logo", SourceKind::picture, "", std::nullopt, SourceLanguage::c}, picture, pixels);
    ASSERT_TRUE(written.whole);
    const std::string pixel_data = definition(written.text, "PIXHDR_PIXELS const unsigned char logo_PICDATA[2][" + std::to_string(width) + "]");
    EXPECT_EQ(pixel_data.find("??"), std::string::npos);
    const std::vector<Bytes> rows = initialiser_groups(pixel_data);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0], Bytes(pixels.begin(), pixels.begin() + width));
    EXPECT_EQ(rows[1], row);
}

TEST(PictureSource, PictureInCAndCxxHoldsItsPaletteAndPixels)
{
    const pixhdr::SourcePicture picture = picture_of(45, 3, 7);
    const Bytes pixels = sheet_pixels(45, 3);
    for (const SourceLanguage language : {SourceLanguage::c, SourceLanguage::cxx}) {
        SCOPED_TRACE(language_name(language));
        const Written written = write({"title", SourceKind::picture, "", std::nullopt, language}, picture, pixels);
        ASSERT_TRUE(written.whole);
        EXPECT_EQ(initialiser_groups(definition(written.text, "const unsigned char title_PALDATA[21]", " };")),
                  std::vector<Bytes>{picture.palette});
        Bytes read_back;
        for (const Bytes& group : initialiser_groups(definition(written.text, "PIXHDR_PIXELS const unsigned char title_PICDATA")))
            read_back.insert(read_back.end(), group.begin(), group.end());
        EXPECT_EQ(read_back, pixels);
        EXPECT_NE(written.text.find("const struct pixhdr_picture title_picture = {\n    TITLE_WIDTH, TITLE_HEIGHT, "
                                    "TITLE_COLORS, title_PALDATA, title_PICDATA, 0, 0};\n"),
                  std::string::npos);
    }
}

TEST(PictureSource, PaletteAloneAndMemberOnItsGroupsPalette)
{
    const pixhdr::SourcePicture picture = picture_of(2, 2, 3);
    const Bytes pixels = {0, 1, 2, 1};

    const Written palette = write({"sprites", SourceKind::palette, "", std::nullopt, SourceLanguage::c}, picture, pixels);
    ASSERT_TRUE(palette.whole);
    EXPECT_EQ(palette.text, "/* sprites: made by pixhdr; the declarations are in sprites.h. */\n"
                            "#include \"sprites.h\"\n"
                            "const unsigned char sprites_PALDATA[9] = {\n"
                            "0,1,2, 3,4,5, 6,7,8 };\n\n");

    const Written member = write({"hero", SourceKind::member, "sprites", std::nullopt, SourceLanguage::c}, picture, pixels);
    ASSERT_TRUE(member.whole);
    EXPECT_EQ(member.text.find("_PALDATA["), std::string::npos) << "a member defines no palette of its own";
    EXPECT_NE(member.text.find("HERO_COLORS, sprites_PALDATA, hero_PICDATA, 0, 0};"), std::string::npos);
}

// Sheets cut at their edges: one frame wide, one frame tall, a frame the whole sheet, frames
// of one pixel, and COUNT stopping inside a strip of frames.
TEST(PictureSource, FramesCutLeftToRightTopToBottom)
{
    struct Case {
        const char* what;
        int sheet_width, sheet_height, width, height;
        const char* count;
        int kept;
    };
    const Case cases[] = {
        {"one frame wide", 7, 12, 7, 3, "0", 4},
        {"one frame tall", 93, 5, 31, 5, "0", 3},
        {"the whole sheet", 5, 4, 5, 4, "0", 1},
        {"frames of one pixel, COUNT all", 3, 2, 1, 1, "6", 6},
        {"COUNT inside the second strip", 64, 48, 16, 24, "5", 5},
        {"COUNT of the first frame alone", 64, 48, 16, 24, "1", 1},
    };
    for (const Case& c : cases) {
        for (const SourceLanguage language : {SourceLanguage::c, SourceLanguage::cxx}) {
            SCOPED_TRACE(std::string(c.what) + " in " + language_name(language));
            const pixhdr::SourcePicture picture = picture_of(c.sheet_width, c.sheet_height, 256);
            const Bytes pixels = sheet_pixels(c.sheet_width, c.sheet_height);
            const pixhdr::FrameCut cut{c.width, c.height, c.count};
            const pixhdr::Refusable<int> kept = pixhdr::frames_kept(c.sheet_width, c.sheet_height, cut, "walk.png");
            ASSERT_TRUE(kept);
            EXPECT_EQ(*kept, c.kept);
            const pixhdr::SourceRequest request{"walk", SourceKind::picture, "", cut, language};
            const Written written = write(request, picture, pixels, *kept);
            ASSERT_TRUE(written.whole);

            const std::vector<Bytes> groups = initialiser_groups(
                definition(written.portable(), "PIXHDR_PIXELS const unsigned char walk_PICDATA[WALK_FRAMES][WALK_HEIGHT]"));
            EXPECT_EQ(frames_read_back(groups, language, c.height),
                      expected_frames(pixels, c.sheet_width, c.width, c.height, c.kept));
            const std::string table = definition(written.portable(), "const struct pixhdr_picture walk_picture[WALK_FRAMES]");
            const std::string entry = "    {" + std::to_string(c.width) + ", " + std::to_string(c.height) +
                                      ", 256, walk_PALDATA, &walk_PICDATA[";
            EXPECT_NE(table.find(entry + std::to_string(c.kept - 1) + "], 0, 0},"), std::string::npos);
            EXPECT_EQ(table.find(entry + std::to_string(c.kept) + "]}"), std::string::npos);
            EXPECT_NE(pixhdr::declarations_text(request, picture, *kept).find("#define WALK_FRAMES " +
                                                                              std::to_string(c.kept) + "\n"),
                      std::string::npos);
        }
    }
}

// The numbers of `<name>_RUNS`, as listed.
std::vector<int> runs_numbers(const std::string& text, const std::string& name)
{
    const std::string listed = definition(text, "PIXHDR_PIXELS const unsigned short " + name + "_RUNS[");
    std::vector<int> numbers;
    if (listed.empty())
        return numbers;
    std::istringstream in(listed.substr(listed.find('{') + 1));
    for (std::string number; std::getline(in, number, ',');)
        if (number.find_first_of("0123456789") != std::string::npos)
            numbers.push_back(std::stoi(number));
    return numbers;
}

// With index 0 see-through, the opaque pixels' runs: each row's start and one more, then
// (first column, length) pairs; an empty row and runs at both edges; each frame of a sheet
// a block of its own; none where the numbers would not fit in 16 bits.
TEST(PictureSource, RunsOfOpaquePixelsWhereIndexZeroIsSeeThrough)
{
    for (const SourceLanguage language : {SourceLanguage::c, SourceLanguage::cxx}) {
        SCOPED_TRACE(language_name(language));
        const Bytes pixels = {0, 1, 1, 0, 2, /**/ 0, 0, 0, 0, 0, /**/ 3, 3, 3, 3, 3};
        const Written picture =
            write({"ring", SourceKind::picture, "", std::nullopt, language, true}, picture_of(5, 3, 4), pixels);
        ASSERT_TRUE(picture.whole);
        EXPECT_EQ(runs_numbers(picture.text, "ring"), (std::vector<int>{4, 8, 8, 10, 1, 2, 4, 1, 0, 5}));
        EXPECT_NE(picture.text.find("RING_COLORS, ring_PALDATA, ring_PICDATA, ring_RUNS, 0};"), std::string::npos);

        const Bytes sheet = {0, 7, 7, 7, 0, 0};
        const pixhdr::SourceRequest frames{"coin", SourceKind::member, "sprites", pixhdr::FrameCut{2, 1, "0"},
                                           language, true};
        const Written cut = write(frames, picture_of(6, 1, 8), sheet, 3);
        ASSERT_TRUE(cut.whole);
        EXPECT_EQ(runs_numbers(cut.portable(), "coin"), (std::vector<int>{2, 4, 1, 1, /**/ 2, 4, 0, 2, /**/ 2, 2}));
        EXPECT_NE(cut.portable().find("&coin_PICDATA[0], coin_RUNS, 0},\n"), std::string::npos);
        EXPECT_NE(cut.portable().find("&coin_PICDATA[1], coin_RUNS + 4, 0},\n"), std::string::npos);
        EXPECT_NE(cut.portable().find("&coin_PICDATA[2], coin_RUNS + 8, 0},\n"), std::string::npos);
        if (language == SourceLanguage::c) {  // the one form, with its runs: included always
            EXPECT_NE(cut.text.find("\n#include \"coin_frames.inc\"\n"), std::string::npos);
        }

        // 15,000 runs a row: 90,004 numbers, past what a 16-bit start can reach.
        Bytes striped(90000);
        for (std::size_t i = 0; i < striped.size(); i += 2)
            striped[i] = 5;
        const Written wide =
            write({"wide", SourceKind::picture, "", std::nullopt, language, true}, picture_of(30000, 3, 8), striped);
        ASSERT_TRUE(wide.whole);
        EXPECT_EQ(wide.text.find("_RUNS"), std::string::npos);
        EXPECT_NE(wide.text.find("wide_PICDATA, 0, 0};"), std::string::npos);
    }
}

// In a DOS program each frame starts on a paragraph: a frame of 15 bytes takes one of
// padding, one of 16 none; the frames' bytes are the same either way.
TEST(PictureSource, DosFramesArePaddedToParagraphs)
{
    const Bytes pixels = sheet_pixels(6, 5);
    const pixhdr::SourcePicture picture = picture_of(6, 5, 16);
    const pixhdr::SourceRequest c{"coin", SourceKind::picture, "", pixhdr::FrameCut{3, 5, "0"}, SourceLanguage::c};
    const std::string c_text = write(c, picture, pixels, 2).frames;
    EXPECT_NE(c_text.find("#if defined(PIXHDR_DOS)\nPIXHDR_PIXELS const struct {\n    unsigned char rows[COIN_HEIGHT]"
                          "[COIN_WIDTH];\n    unsigned char padding[1];\n} coin_PICDATA[COIN_FRAMES] = {\n#else\n"),
              std::string::npos);
    pixhdr::SourceRequest cxx = c;
    cxx.language = SourceLanguage::cxx;
    EXPECT_NE(write(cxx, picture, pixels, 2).text.find("#if defined(PIXHDR_DOS)\nPIXHDR_PIXELS const unsigned char "
                                                        "coin_PICDATA[COIN_FRAMES][16] = {\n#else\n"),
              std::string::npos);

    const pixhdr::SourceRequest whole{"tile", SourceKind::picture, "", pixhdr::FrameCut{4, 4, "0"}, SourceLanguage::c};
    const Written tile = write(whole, picture_of(8, 4, 16), sheet_pixels(8, 4), 2);
    EXPECT_EQ((tile.text + tile.frames).find("PIXHDR_DOS"), std::string::npos)
        << "frames of whole paragraphs need no other layout";
}

TEST(PictureSource, SheetsThatAreNotWholeFramesOrTooFewAreRefused)
{
    struct Case {
        int width, height;
        pixhdr::FrameCut cut;
        const char* line;
    };
    const Case cases[] = {
        {8, 4, {3, 4, "0"}, "cannot cut hero.png into frames of 3 x 4: it is 8 x 4 pixels, not a whole number of frames across"},
        {8, 4, {4, 3, "0"}, "cannot cut hero.png into frames of 4 x 3: it is 8 x 4 pixels, not a whole number of frames down"},
        {6, 5, {4, 4, "0"},
         "cannot cut hero.png into frames of 4 x 4: it is 6 x 5 pixels, not a whole number of frames across and down"},
        {6, 5, {2, 5, "4"}, "cannot cut 4 frames of 2 x 5 from hero.png: it is 6 x 5 pixels, which hold 3"},
        {32767, 32767, {1, 1, "99999999999999999999"},
         "cannot cut 99999999999999999999 frames of 1 x 1 from hero.png: it is 32767 x 32767 pixels, which hold "
         "1073676289"},
    };
    for (const Case& c : cases) {
        const pixhdr::Refusable<int> kept = pixhdr::frames_kept(c.width, c.height, c.cut, "hero.png");
        ASSERT_FALSE(kept) << c.line;
        EXPECT_EQ(kept.refusal().message, c.line);
    }
}

TEST(PictureSource, PictureEndingEarlyIsNotWritten)
{
    const Bytes pixels = sheet_pixels(8, 8);
    const pixhdr::SourcePicture picture = picture_of(8, 8, 4);
    for (const bool sheet : {false, true}) {
        pixhdr::SourceRequest request{"cut", SourceKind::picture, "", std::nullopt, SourceLanguage::c};
        if (sheet)
            request.frames = pixhdr::FrameCut{4, 4, "1"};  // the rows after the frame kept are read too
        const Written written = write(request, picture, pixels, 1, pixels.size() - 8);
        EXPECT_FALSE(written.whole);
        EXPECT_TRUE(written.rows_ended);
    }
}

// The declarations that programs include, as the CMake functions have always written them.
TEST(PictureSource, DeclarationsOfAPictureAndOfASheetInAGroup)
{
    const pixhdr::SourcePicture picture = picture_of(64, 48, 16);
    EXPECT_EQ(pixhdr::declarations_text({"title", SourceKind::picture, "", std::nullopt, SourceLanguage::c}, picture),
              "/* title: made by pixhdr. */\n"
              "#ifndef PIXHDR_TITLE_H\n"
              "#define PIXHDR_TITLE_H\n"
              "\n"
              "#define TITLE_COLORS 16\n"
              "#define TITLE_HORDPI 96\n"
              "#define TITLE_VERDPI 48\n"
              "#define TITLE_GAMMA 100\n"
              "#define TITLE_WIDTH 64\n"
              "#define TITLE_HEIGHT 48\n"
              "#include <pixhdr/picture.h>\n"
              "\n"
              "#ifdef __cplusplus\n"
              "extern \"C\" {\n"
              "#endif\n"
              "\n"
              "extern const unsigned char title_PALDATA[TITLE_COLORS * 3];\n"
              "/* In a DOS program the pixels lie outside the data segment: the kit draws them. */\n"
              "#if !defined(PIXHDR_DOS)\n"
              "extern PIXHDR_PIXELS const unsigned char title_PICDATA[TITLE_HEIGHT][TITLE_WIDTH];\n"
              "#endif\n"
              "extern const struct pixhdr_picture title_picture;\n"
              "\n"
              "#ifdef __cplusplus\n"
              "}\n"
              "#endif\n"
              "\n"
              "#endif\n");
    EXPECT_EQ(pixhdr::declarations_text(
                  {"walk", SourceKind::member, "sprites", pixhdr::FrameCut{16, 24, "0"}, SourceLanguage::cxx}, picture, 8),
              "/* walk: made by pixhdr. */\n"
              "#ifndef PIXHDR_WALK_H\n"
              "#define PIXHDR_WALK_H\n"
              "\n"
              "/* A sprite sheet of 64 x 48 pixels: WALK_FRAMES frames of WALK_WIDTH x WALK_HEIGHT. */\n"
              "#define WALK_COLORS 16\n"
              "#define WALK_HORDPI 96\n"
              "#define WALK_VERDPI 48\n"
              "#define WALK_GAMMA 100\n"
              "#define WALK_WIDTH 16\n"
              "#define WALK_HEIGHT 24\n"
              "#define WALK_FRAMES 8\n"
              "#include \"sprites.h\"\n"
              "#include <pixhdr/picture.h>\n"
              "\n"
              "#ifdef __cplusplus\n"
              "extern \"C\" {\n"
              "#endif\n"
              "\n"
              "/* The palette of the group sprites, linked once for all its pictures. */\n"
              "#define walk_PALDATA sprites_PALDATA\n"
              "/* In a DOS program the pixels lie outside the data segment: the kit draws them. */\n"
              "#if !defined(PIXHDR_DOS)\n"
              "extern PIXHDR_PIXELS const unsigned char walk_PICDATA[WALK_FRAMES][WALK_HEIGHT][WALK_WIDTH];\n"
              "#endif\n"
              "/* Each frame a picture of its own. */\n"
              "extern const struct pixhdr_picture walk_picture[WALK_FRAMES];\n"
              "\n"
              "#ifdef __cplusplus\n"
              "}\n"
              "#endif\n"
              "\n"
              "#endif\n");
}

}  // namespace

// A sheet's C source as compilers take it: gcc's and clang's form (one array, the table for
// the assembler) and the form of any other compiler (a literal a row, the table in C, in the
// file of frames that the source includes only for it) must give the same frames and the
// same table, read by a program through the declarations.
TEST(PictureSource, SheetInCLinksTheSameFramesInEveryForm)
{
    const std::string folder = testing::TempDir() + "pixhdr_sheet_forms";
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    const int sheet_width = 12, sheet_height = 10, width = 3, height = 5;  // 15 bytes a frame: not whole paragraphs
    const Bytes pixels = sheet_pixels(sheet_width, sheet_height);
    const pixhdr::SourcePicture picture = picture_of(sheet_width, sheet_height, 256);
    const pixhdr::SourceRequest request{"walk", SourceKind::picture, "", pixhdr::FrameCut{width, height, "7"},
                                        SourceLanguage::c};
    const Written written = write(request, picture, pixels, 7);
    const std::string& source = written.text;
    const auto save = [&](const std::string& name, const std::string& text) {
        std::FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), out), text.size());
        ASSERT_EQ(std::fclose(out), 0);
    };
    save("walk.c", source);
    save("walk_frames.inc", written.frames);
    save("walk.h", pixhdr::declarations_text(request, picture, 7));
    std::string expected;
    for (const Bytes& frame : expected_frames(pixels, sheet_width, width, height, 7))
        for (const std::uint8_t byte : frame)
            expected += std::to_string(byte) + ",";
    save("main.c", "#include \"walk.h\"\n#include <stdio.h>\n#include <string.h>\n"
                   "static const unsigned char expected[] = {" + expected + "};\n"
                   "int main(void)\n{\n    int f;\n    if (memcmp(walk_PICDATA, expected, sizeof expected) != 0)\n"
                   "        return 1;\n    for (f = 0; f < WALK_FRAMES; ++f) {\n"
                   "        const struct pixhdr_picture* p = &walk_picture[f];\n"
                   "        if (p->width != 3 || p->height != 5 || p->colors != 256 || p->palette != walk_PALDATA ||\n"
                   "            p->pixel_place != walk_PICDATA[f])\n            return 2;\n    }\n"
                   "    return sizeof walk_PICDATA == sizeof expected ? 0 : 3;\n}\n");
    struct Form {
        const char* what;
        const char* flags;
    };
    // Without __ELF__ the compiler takes the other compilers' form.
    for (const Form form : {Form{"gcc's and clang's form", ""}, Form{"any other compiler's form", "-U__ELF__"}}) {
        SCOPED_TRACE(form.what);
        const std::string build = "cd '" + folder + "' && " PIXHDR_TEST_C_COMPILER " -Wall -Wextra -Wpedantic -Werror " +
                                  form.flags + " -I '" PIXHDR_KIT_INCLUDE "' -I . walk.c main.c -o sheet && ./sheet";
        EXPECT_EQ(std::system(build.c_str()), 0) << build;
    }
    EXPECT_NE(source.find("__attribute__((alias(\"walk_pixhdr_bytes\")))"), std::string::npos);
    // Each form is in one file only: the rows' literals and the table in C are not in the
    // source, whose preprocessor would read them all even where it skips them.
    EXPECT_NE(source.find("#else\n/* Any other compiler: a literal a row of a frame. */\n"
                          "#include \"walk_frames.inc\"\n#endif\n"),
              std::string::npos);
    EXPECT_EQ(source.find("walk_picture[WALK_FRAMES]"), std::string::npos);
    EXPECT_EQ(written.frames.find("__asm__"), std::string::npos);
    EXPECT_EQ(written.frames.rfind("/* walk: made by pixhdr; ", 0), 0U);
}

namespace {

// A packed picture's and a packed sheet's sources, in C and C++, compiled as a program would
// compile them and linked with one that unpacks each picture's packed bytes with the kit's
// unpacker: every picture gives its own pixels back, counts its bytes in packed_bytes, keeps
// its runs, and the declarations have <NAME>_PACKED_BYTES and no <name>_PICDATA.
TEST(PictureSource, PackedPicturesUnpackToTheirPixels)
{
    const std::string folder = testing::TempDir() + "pixhdr_packed_sources";
    struct Case {
        const char* what;
        int width, height;
        std::optional<pixhdr::FrameCut> frames;
        int kept;
    };
    const Case cases[] = {
        {"a picture", 45, 3, std::nullopt, 1},
        {"a sheet, its frames packed alone", 12, 10, pixhdr::FrameCut{3, 5, "7"}, 7},
    };
    for (const SourceLanguage language : {SourceLanguage::c, SourceLanguage::cxx})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + language_name(language));
            ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
            Bytes pixels = sheet_pixels(c.width, c.height);
            for (std::size_t i = 0; i < pixels.size(); i += 5)
                pixels[i] = 0;  // see-through pixels, whose runs are kept
            const pixhdr::SourcePicture picture = picture_of(c.width, c.height, 256);
            pixhdr::SourceRequest request{"art", SourceKind::picture, "", c.frames, language};
            request.runs = true;
            request.packed = true;
            const Written written = write(request, picture, pixels, c.kept);
            ASSERT_TRUE(written.whole);
            const std::string declarations = pixhdr::declarations_text(request, picture, c.kept, written.packed_bytes);
            EXPECT_NE(declarations.find("#define ART_PACKED_BYTES " + std::to_string(written.packed_bytes) + "\n"),
                      std::string::npos);
            EXPECT_EQ(declarations.find("_PICDATA"), std::string::npos);
            EXPECT_EQ(written.text.find("_PICDATA"), std::string::npos);
            EXPECT_NE(written.text.find("art_RUNS"), std::string::npos);

            const auto save = [&](const std::string& name, const std::string& text) {
                std::FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
                ASSERT_NE(out, nullptr);
                ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), out), text.size());
                ASSERT_EQ(std::fclose(out), 0);
            };
            const std::string source = language == SourceLanguage::c ? "art.c" : "art.cpp";
            save(source, written.text);
            save("art.h", declarations);
            std::string expected;
            const std::vector<Bytes> frames =
                c.frames ? expected_frames(pixels, c.width, c.frames->width, c.frames->height, c.kept)
                         : std::vector<Bytes>{pixels};
            for (const Bytes& frame : frames)
                for (const std::uint8_t byte : frame)
                    expected += std::to_string(byte) + ",";
            const std::string pictures = c.frames ? "art_picture" : "&art_picture";
            // The work area, unpacked into here, is the common symbol of one picture's size.
            save("main.cpp", "#include \"art.h\"\n#include \"unpack.h\"\n"
                             "extern \"C\" unsigned char pixhdr_unpack_area[];\n"
                             "static const unsigned char expected[] = {" + expected + "};\n"
                             "int main()\n{\n    const pixhdr_picture* pictures = " + pictures + ";\n"
                             "    unsigned long total = 0;\n    const unsigned char* at = expected;\n"
                             "    for (int i = 0; i < " + std::to_string(c.kept) + "; ++i) {\n"
                             "        const pixhdr_picture& p = pictures[i];\n"
                             "        const unsigned size = unsigned(p.width * p.height);\n"
                             "        unsigned char* out = pixhdr_unpack_area;\n"
                             "        unpack::Buffer target{out};\n"
                             "        const unpack::Bytes bytes{static_cast<const unsigned char*>(p.pixel_place) + 6};\n"
                             "        if (p.runs == nullptr || !unpack::unpack_block(bytes, 0, unsigned(p.packed_bytes) - 6, "
                             "target, size))\n            return 1;\n"
                             "        for (unsigned j = 0; j < size; ++j)\n            if (out[j] != *at++)\n"
                             "                return 2;\n        total += p.packed_bytes;\n    }\n"
                             "    return total == ART_PACKED_BYTES ? 0 : 3;\n}\n");
            const std::string compiler =
                language == SourceLanguage::c ? PIXHDR_TEST_C_COMPILER : PIXHDR_TEST_CXX_COMPILER;
            const int one = c.frames ? c.frames->width * c.frames->height : c.width * c.height;
            char work_area[24];
            std::snprintf(work_area, sizeof work_area, "%016x", one);  // nm's size of the common symbol
            const std::string includes = " -I '" PIXHDR_KIT_INCLUDE "' -I '" PIXHDR_UNPACK_INCLUDE "' -I '"
                                         PIXHDR_COMMON_INCLUDE "' -I .";
            const std::string build = "cd '" + folder + "' && " + compiler + " -Wall -Wextra -Wpedantic -Werror" +
                                      includes + " -c " + source + " -o art.o && nm -S art.o | grep -q '" + work_area +
                                      " C pixhdr_unpack_area$' && " PIXHDR_TEST_CXX_COMPILER
                                      " -std=c++20 -Wall -Wextra -Werror" + includes +
                                      " main.cpp art.o -o packed && ./packed";
            EXPECT_EQ(std::system(build.c_str()), 0) << build;
        }
}

}  // namespace
