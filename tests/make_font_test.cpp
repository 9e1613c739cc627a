// make_font, run as the build runs it: a PSF font of either version becomes the code page
// 437 array, found by Unicode; a font it cannot use is refused in one line, and the output
// is left as it was.
#include "program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A PSF 1 font of 256 glyphs, each glyph's rows its number, whose Unicode table gives
// glyph g the code point of code page 437's character g; `leave_out` is left without one.
std::vector<std::uint8_t> psf1(int leave_out, bool with_table = true)
{
    // Code page 437's graphics and letters that this test looks at; the rest map to
    // themselves where ASCII, and to private code points the tool does not ask for.
    std::vector<std::uint8_t> bytes = {0x36, 0x04, static_cast<std::uint8_t>(with_table ? 0x02 : 0x00), 8};
    for (int g = 0; g < 256; ++g)
        for (int row = 0; row < 8; ++row)
            bytes.push_back(static_cast<std::uint8_t>(g));
    if (!with_table)
        return bytes;
    // The glyph of code page 437's character c is glyph c: only the code points matter.
    static const char32_t cp437_high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
        0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
        0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
        0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
        0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
        0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
        0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
        0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
        0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    static const char32_t cp437_low[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                           0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                           0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                           0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    for (int g = 0; g < 256; ++g) {
        const char32_t code = g < 32 ? cp437_low[g] : g == 0x7F ? 0x2302 : g < 128 ? static_cast<char32_t>(g)
                                                                                  : cp437_high[g - 128];
        if (g != leave_out && g != 0) {
            bytes.push_back(static_cast<std::uint8_t>(code & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(code >> 8));
        }
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
    }
    return bytes;
}

// zlib reads a file that is not compressed as it is: the fixtures need no gzip.
void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),  // NOLINT
                                                static_cast<std::streamsize>(bytes.size()));
}

std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MakeFont, GlyphsAreFoundByTheirCodePoint437AndTheMissingOnesDrawn)
{
    const ScratchFolder scratch("make_font");
    write(scratch.work() / "font.psf", psf1(-1));
    const RunResult result = run_program(MAKE_FONT_PATH, {"font.psf", "font.cpp"}, scratch.work(), scratch.root());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string text = read(scratch.work() / "font.cpp");
    // 'A' is glyph 41h, each of its rows 41h; the triangle of 10h is drawn by the tool.
    EXPECT_NE(text.find("{0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41},  // 0x41"), std::string::npos);
    EXPECT_NE(text.find("{0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // 0xB0"), std::string::npos);
    EXPECT_NE(text.find("{0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00},  // 0x10"), std::string::npos);
    EXPECT_NE(text.find("{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0x00"), std::string::npos);
}

TEST(MakeFont, AFontItCannotUseIsRefusedInOneLineAndTheOutputKept)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> font;
        const char* message;
    };
    std::vector<std::uint8_t> cut = psf1(-1);
    cut.resize(4 + 100 * 8);
    std::vector<std::uint8_t> tall = psf1(-1);
    tall[3] = 16;
    const Case cases[] = {
        {"a missing glyph", psf1('A'), "has no glyph for code page 437's 0x41 (U+0041)"},
        {"no Unicode table", psf1(-1, false), "the font has no Unicode table"},
        {"cut short", cut, "the font ends before its glyphs do"},
        {"8 x 16", tall, "its glyphs are 16 rows high, not 8"},
        {"not a font", {'h', 'e', 'l', 'l', 'o'}, "not a PC Screen Font (PSF 1 or 2)"},
    };
    for (const Case& c : cases) {
        const ScratchFolder scratch("make_font");
        write(scratch.work() / "font.psf", c.font);
        write(scratch.work() / "font.cpp", {'o', 'l', 'd'});
        const RunResult result = run_program(MAKE_FONT_PATH, {"font.psf", "font.cpp"}, scratch.work(), scratch.root());
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what << ": " << result.err;
        EXPECT_EQ(read(scratch.work() / "font.cpp"), "old") << c.what;
    }
    const ScratchFolder scratch("make_font");
    const RunResult missing = run_program(MAKE_FONT_PATH, {"none.psf.gz", "font.cpp"}, scratch.work(), scratch.root());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("make_font: cannot read none.psf.gz"), std::string::npos) << missing.err;
}

}  // namespace
