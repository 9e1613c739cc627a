// pixraw on pictures that do not fit a palette as they are: truecolour reduced in the VGA
// DAC's space, transparency composited onto the background or kept as index 0, pictures
// mapped onto a given palette or sharing one; and the refusals of the options.
#include "pixraw_fixture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace {

using namespace pixraw_fixture;

// PSNR of what the VGA shows against the original colours.
double shown_psnr(const Raw& raw, const std::vector<Colour>& original)
{
    // The error is taken after vga_shown, so the loss of the DAC's two low bits counts too. The
    // .at() calls throw on an index beyond the palette or on too few pixels, instead of reading
    // past the end.
    double sum = 0;
    for (std::size_t i = 0; i < original.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            const double error = vga_shown(raw.palette.at(raw.pixels.at(i))[c]) - original[i][c];
            sum += error * error;
        }
    const double mse = sum / static_cast<double>(original.size() * 3);
    // Equal pictures give a mean square error of 0, which would divide by zero, so 99 stands for a
    // perfect match. An error of 4 in each channel gives 65025 / 16, about 36 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// How many of the entries that pixels use the DAC shows as a colour another one has too.
int dac_duplicates(const Raw& raw)
{
    // A set of the indices found in the pixels leaves out unused palette entries, so they cannot
    // count as duplicates.
    const std::set<std::uint8_t> used(raw.pixels.begin(), raw.pixels.end());
    std::set<std::uint32_t> seen;
    int duplicates = 0;
    for (const std::uint8_t index : used) {
        const Colour& c = raw.palette.at(index);
        // The key packs the three 6-bit DAC values into 18 bits, and insert reports false in
        // .second when the key is already there. Entries {4, 0, 0} and {7, 0, 0} both give 1 <<
        // 12, so the second one counts as a duplicate.
        duplicates += seen.insert(std::uint32_t{c[0]} >> 2 << 12 | std::uint32_t{c[1]} >> 2 << 6 | c[2] >> 2).second
                          ? 0
                          : 1;
    }
    return duplicates;
}

// Works out the blend independently of pixraw, as the reference that shown_psnr compares with.
// Adding 127 before dividing by 255 rounds to the nearest value: 255 at opacity 128 over 0 is
// (32640 + 127) / 255 = 128, and 0 at opacity 128 over 255 is (32385 + 127) / 255 = 127.
std::vector<Colour> composited(const std::vector<Rgba>& pixels, const Colour& background)
{
    std::vector<Colour> result;
    for (const Rgba& p : pixels) {
        Colour c{};
        for (std::size_t i = 0; i < 3; ++i)
            c[i] = static_cast<std::uint8_t>((p[i] * p[3] + background[i] * (255 - p[3]) + 127) / 255);
        result.push_back(c);
    }
    return result;
}

// Pixels whose opacity runs through every value, 0, 127 and 128 included, in colours that
// spread over the whole cube in sharp steps, so that dithering has errors to spread into the
// transparent ones.
std::vector<Rgba> see_through_pixels(int width, int height)
{
    // The step of 37 shares no factor with 256, so any 256 pixels in a row have 256 different
    // opacities. At 96 by 64 that makes 24 pixels of each opacity. Both sides must be at least 2,
    // because the gradients divide by width - 1 and height - 1.
    std::vector<Rgba> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back({static_cast<std::uint8_t>(x * 255 / (width - 1)),
                              static_cast<std::uint8_t>(y * 255 / (height - 1)),
                              static_cast<std::uint8_t>((x * 7 + y * 13) % 256),
                              static_cast<std::uint8_t>((y * width + x) * 37 % 256)});
    return pixels;
}

// Shared by the tests that need a large picture: 6144 pixels, far more than the 256 entries a
// palette can hold.
constexpr int width = 96;
constexpr int height = 64;

TEST_F(Pixraw, TruecolourIsReducedInTheDacsOwnSpace)
{
    const std::vector<Colour> pixels = truecolour_pixels(width, height);
    struct Case {
        std::vector<std::string> options;
        int colours;
        // The lowest PSNR allowed, in dB: 34 is an error of about 5 levels a channel, 23 one of
        // about 18.
        double floor;
    };
    for (const Case& c : {Case{{}, 256, 34.0}, Case{{"--colors", "16"}, 16, 23.0}}) {
        const Raw raw = convert(rgb(width, height, pixels), c.options);
        EXPECT_LE(raw.colours, c.colours);
        // A lower bound as well, so that a reduction leaving much of the palette empty fails: at
        // least 192 colours of 256, and 12 of 16.
        EXPECT_GE(raw.colours, c.colours * 3 / 4);
        EXPECT_GE(shown_psnr(raw, pixels), c.floor) << c.colours;
        // Two used entries that differ only in the bits the DAC drops would waste one of the few
        // colours, so none may.
        EXPECT_EQ(dac_duplicates(raw), 0) << c.colours;
    }
}

TEST_F(Pixraw, OneColourIsTheMeanAsTheDacShowsItOrTheBackground)
{
    // The plain mean is {100, 50, 20}. Through the DAC, 100 becomes 25 and is shown as 25 << 2 |
    // 25 >> 4 = 101, 50 becomes 12 and is shown as 48, and 20 stays 20.
    const Raw mean = convert(rgb(2, 1, {{0, 0, 0}, {200, 100, 40}}), {"--colors", "1"});
    EXPECT_EQ(mean.palette, (std::vector<Colour>{{101, 48, 20}}));
    EXPECT_EQ(mean.pixels, (std::vector<std::uint8_t>{0, 0}));

    // The transparent pixel needs the background at index 0, and with a single entry allowed
    // nothing is left for the opaque pixel, which has to take the background too.
    const Raw background =
        convert(rgba(2, 1, {{200, 100, 40, 255}, {0, 0, 0, 0}}), {"--colors", "1", "--background", "102030"});
    EXPECT_EQ(background.palette, (std::vector<Colour>{{16, 32, 48}}));
    EXPECT_EQ(background.pixels, (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(Pixraw, WithoutDitheringAGradientTurnsIntoBands)
{
    // Grey rises by 4 a column, which is one DAC level, so the 64 columns are 64 different colours
    // on the screen. The four rows are the same.
    std::vector<Colour> ramp;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.push_back({static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(x * 4),
                            static_cast<std::uint8_t>(x * 4)});
    // Counts index changes along the second row, which starts at pixel 64. Starting at x = 1 keeps
    // the comparison with the left neighbour inside that row.
    const auto changes_along_a_row = [](const Raw& raw) {
        int changes = 0;
        for (std::size_t x = 1; x < 64; ++x)
            changes += raw.pixels[64 + x] != raw.pixels[64 + x - 1] ? 1 : 0;
        return changes;
    };
    // Four colours without dithering give four solid bands, and so exactly three changes.
    // Dithering mixes neighbouring colours near the borders of the bands, which must give more
    // than twice as many.
    EXPECT_EQ(changes_along_a_row(convert(rgb(64, 4, ramp), {"--colors", "4", "--no-dither"})), 3);
    EXPECT_GT(changes_along_a_row(convert(rgb(64, 4, ramp), {"--colors", "4"})), 6);
}

TEST_F(Pixraw, AReducedOpaquePictureHasItsBorderColourAtIndexZero)
{
    // A frame of one colour round a picture whose most used colour is another one.
    const Colour frame{0, 0, 168};
    // The frame is 3 pixels wide and covers 6144 - 90 * 58 = 924 pixels, while the green block
    // covers 56 * 40 = 2240. Choosing index 0 by use alone would therefore pick green, and the
    // test would notice.
    std::vector<Colour> pixels = truecolour_pixels(width, height);
    std::vector<std::size_t> border;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(y * width + x);
            if (x < 3 || y < 3 || x >= width - 3 || y >= height - 3) {
                pixels[i] = frame;
                border.push_back(i);
            } else if (x >= 20 && x < 76 && y >= 10 && y < 50) {
                pixels[i] = {0, 160, 0};
            }
        }
    const Raw raw = convert(rgb(width, height, pixels));
    // The blue is compared as the VGA shows it, because a reduced palette may hold either 168 or
    // 170: both are 42 in the DAC.
    EXPECT_EQ(vga_shown(raw.palette[0][2]), vga_shown(frame[2]));
    EXPECT_EQ(raw.palette[0][0], 0);
    // ASSERT stops at the first wrong pixel, where EXPECT could print hundreds of failures.
    for (const std::size_t i : border)
        ASSERT_EQ(raw.pixels[i], 0) << i;
}

TEST_F(Pixraw, TransparencyIsCompositedOntoTheBackgroundAtIndexZero)
{
    const std::vector<Rgba> pixels = see_through_pixels(width, height);
    // The first case has no option and so checks that the default background is black. The second
    // mixes upper and lower case hex digits: 2a, 4B and 6c are 42, 75 and 108.
    for (const auto& [options, background] :
         {std::pair<std::vector<std::string>, Colour>{{}, {0, 0, 0}}, {{"--background", "2a4B6c"}, {42, 75, 108}}}) {
        const Raw raw = convert(rgba(width, height, pixels), options);
        // The background must be stored as given and not as the DAC shows it, which would turn 42
        // into 40.
        EXPECT_EQ(raw.palette[0], background);
        // Checked in one direction only: a fully transparent pixel must be index 0, but other
        // pixels may use index 0 as well when the background is their nearest colour.
        int misplaced = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            misplaced += pixels[i][3] == 0 && raw.pixels[i] != 0 ? 1 : 0;
        EXPECT_EQ(misplaced, 0);
        EXPECT_GE(shown_psnr(raw, composited(pixels, background)), 28.0);
    }

    // Few colours keep their composited colours exactly, after the background.
    const Raw few = convert(rgba(5, 1, {{255, 0, 0, 255}, {255, 0, 0, 128}, {0, 0, 0, 0}, {9, 9, 9, 0}, {0, 0, 255, 255}}),
                            {"--background", "0000ff"});
    // The background comes first, then the colours in the order they appear. The half-transparent
    // red blends to {128, 0, 127}, {9, 9, 9} leaves no trace because its opacity is 0, and the
    // opaque blue equals the background and so shares index 0.
    EXPECT_EQ(few.palette, (std::vector<Colour>{{0, 0, 255}, {255, 0, 0}, {128, 0, 127}}));
    EXPECT_EQ(few.pixels, (std::vector<std::uint8_t>{1, 2, 0, 0, 0}));

    // A colour key, and an indexed PNG's transparent entry.
    Png keyed = rgb(3, 1, {{7, 7, 7}, {8, 8, 8}, {7, 7, 7}});
    keyed.colour_key = std::array<std::uint8_t, 6>{8, 8, 8, 0, 0, 0};
    const Raw key = convert(keyed, {"--background", "102030"});
    // The pixel that matches the key turns into background, so {8, 8, 8} gets no entry although it
    // differs from {7, 7, 7}.
    EXPECT_EQ(key.palette, (std::vector<Colour>{{16, 32, 48}, {7, 7, 7}}));
    EXPECT_EQ(key.pixels, (std::vector<std::uint8_t>{1, 0, 1}));

    // Four colours but only three opacities: PNG takes entries beyond the end of tRNS as opaque,
    // so index 3 must stay visible.
    Png indexed_alpha = indexed(2);
    indexed_alpha.alpha = {255, 255, 0};  // index 2 is transparent
    const Raw from_indexed = convert(indexed_alpha);
    EXPECT_EQ(from_indexed.palette[0], (Colour{0, 0, 0}));
    const std::vector<std::uint8_t> indices = indices_of(indexed_alpha);
    // Holds both ways. None of the four colours is black, so an opaque pixel has no reason to land
    // on the background at index 0.
    for (std::size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(from_indexed.pixels[i] == 0, indices[i] == 2) << i;
}

TEST_F(Pixraw, TransparentGivesIndexZeroToPixelsLessThanHalfOpaqueAndOnlyToThem)
{
    const std::vector<Rgba> pixels = see_through_pixels(width, height);
    // The limit counts index 0, so with 2 colours the opaque pixels all have to share the single
    // entry that is left.
    for (const std::string colours : {"256", "16", "2"}) {
        const Raw raw = convert(rgba(width, height, pixels), {"--transparent", "--colors", colours, "--background", "102030"});
        EXPECT_EQ(raw.palette[0], (Colour{16, 32, 48})) << colours;
        EXPECT_LE(raw.colours, std::stoi(colours));
        int wrong = 0;
        // Counts mistakes of both kinds: a pixel of opacity 127 or less that is not index 0, and
        // one of 128 or more that is.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            wrong += (raw.pixels[i] == 0) != (pixels[i][3] < 128) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << colours;
    }

    // Kept colours: an opaque pixel of the background's colour gets an entry of its own.
    const Raw few = convert(rgba(4, 1, {{16, 32, 48, 255}, {255, 255, 255, 127}, {255, 255, 255, 128}, {1, 2, 3, 0}}),
                            {"--transparent", "--background", "102030"});
    // Index 0 stays reserved for holes, so the background's colour stands twice. White at opacity
    // 128 is still blended onto the background: (255 * 128 + 16 * 127 + 127) / 255 = 136 for red,
    // then 144 and 152.
    EXPECT_EQ(few.palette, (std::vector<Colour>{{16, 32, 48}, {16, 32, 48}, {136, 144, 152}}));
    EXPECT_EQ(few.pixels, (std::vector<std::uint8_t>{1, 0, 2, 0}));
}

TEST_F(Pixraw, PaletteFilesAreKeptByteForByte)
{
    // {200, 30, 40} stands at 2 and at 4 on purpose. Dropping the repeat would shift blue from 5
    // to 4, and a pixel of that colour must get the first of the two.
    const std::vector<Colour> palette = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {10, 200, 60}, {200, 30, 40}, {0, 0, 255}};
    std::vector<std::uint8_t> bytes;
    for (const Colour& c : palette)
        bytes.insert(bytes.end(), c.begin(), c.end());

    fixture::Picture raw_picture;
    raw_picture.palette = bytes;
    raw_picture.pixels = {0};
    fixture::write_file(at("palette.raw"), fixture::raw_file(raw_picture));
    Png png;
    png.colour_type = PNG_COLOR_TYPE_PALETTE;
    png.palette = palette;
    png.samples = {0};
    write_png(at("palette.png"), png);
    // The two text formats differ in what a reader has to cope with: JASC-PAL gives its count in
    // advance and has CRLF line ends here, while the GIMP file has header lines, a # line and a
    // name after each colour.
    std::string jasc = "JASC-PAL\r\n0100\r\n6\r\n";
    std::string gimp = "GIMP Palette\nName: Test\nColumns: 3\n#\n";
    for (const Colour& c : palette) {
        const std::string line = std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
        jasc += line + "\r\n";
        gimp += line + "\tcolour\n";
    }
    fixture::write_file(at("palette.pal"), {jasc.begin(), jasc.end()});
    fixture::write_file(at("palette.gpl"), {gimp.begin(), gimp.end()});

    // The last three colours are near a palette entry without being in it, so they test the
    // nearest match: 250 goes to white, 240 to blue and 1 to black. Dithering is off so that no
    // error carries over from one pixel to the next.
    const Png picture = rgb(5, 1, {{200, 30, 40}, {10, 200, 60}, {250, 250, 250}, {0, 0, 240}, {1, 1, 1}});
    for (const char* file : {"palette.raw", "palette.png", "palette.pal", "palette.gpl"}) {
        const Raw raw = convert(picture, {"--palette", file, "--no-dither"});
        EXPECT_EQ(raw.palette, palette) << file;
        EXPECT_EQ(raw.pixels, (std::vector<std::uint8_t>{2, 3, 1, 5, 0})) << file;
    }
}

using Dac = std::array<int, 3>;

// The DAC registers of tests/data/vga-default-palette.txt, read back from a real VGA BIOS:
// one line a register, its index then red, green and blue as 6-bit values; # starts a comment.
std::vector<Dac> bios_default_registers()
{
    std::istringstream lines(fixture::read_file(VGA_DEFAULT_PALETTE));
    std::vector<Dac> registers;
    for (std::string line; std::getline(lines, line);) {
        // Skipped lines do not count as registers, so comments may stand anywhere in the data.
        if (line.empty() || line.starts_with("#"))
            continue;
        std::istringstream fields(line);
        std::size_t index = 0;
        Dac dac{-1, -1, -1};
        fields >> index >> dac[0] >> dac[1] >> dac[2];
        // The index must equal the number of registers read so far, which rules out gaps, repeats
        // and a changed order. This is an EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(fields && index == registers.size() && std::ranges::all_of(dac, [](int v) { return v <= 63; }))
            << line;
        registers.push_back(dac);
    }
    return registers;
}

TEST_F(Pixraw, PaletteVgaIsTheBiosDefault)
{
    const Raw raw = convert(rgb(5, 1, {{255, 0, 0}, {0, 0, 170}, {255, 255, 255}, {85, 85, 85}, {0, 0, 0}}),
                            {"--palette", "vga", "--no-dither"});
    // These two size checks are ASSERTs because the loop below indexes both lists up to 255.
    ASSERT_EQ(raw.colours, 256);
    // Every register as the BIOS sets it, once pixhdr's >> 2 has made the DAC values; and
    // spot checks of what they are: the EGA colours, the grey ramp's end, the hue blocks,
    // the black tail.
    const std::vector<Dac> bios = bios_default_registers();
    ASSERT_EQ(bios.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        const Colour& entry = raw.palette[i];
        EXPECT_EQ((Dac{entry[0] >> 2, entry[1] >> 2, entry[2] >> 2}), bios[i]) << "register " << i;
    }
    EXPECT_EQ(raw.palette[1], (Colour{0, 0, 170}));
    EXPECT_EQ(raw.palette[6], (Colour{170, 85, 0}));
    EXPECT_EQ(raw.palette[31], (Colour{255, 255, 255}));
    EXPECT_EQ(raw.palette[40], (Colour{255, 0, 0}));
    EXPECT_EQ(raw.palette[255], (Colour{0, 0, 0}));
    // White is at 15 and again at 31, and black at 0 and again at 255; of equal entries the lowest
    // index is expected.
    EXPECT_EQ(raw.pixels, (std::vector<std::uint8_t>{40, 1, 15, 8, 0}));

    // With --transparent, index 0 is only for the holes, even where a pixel is its colour.
    const Raw holes = convert(rgba(3, 1, {{0, 0, 0, 255}, {0, 0, 0, 0}, {255, 255, 255, 200}}),
                              {"--palette", "vga", "--transparent"});
    // The test does not fix which of the other black entries is taken, only that it is not index 0
    // and is black. Opacity 200 is above the limit of 128, so the last pixel is no hole either.
    EXPECT_NE(holes.pixels[0], 0);
    EXPECT_EQ(holes.palette[holes.pixels[0]], (Colour{0, 0, 0}));
    EXPECT_EQ(holes.pixels[1], 0);
    EXPECT_NE(holes.pixels[2], 0);
}

TEST_F(Pixraw, SeveralPicturesShareOnePalette)
{
    std::vector<Colour> first = truecolour_pixels(width, height);
    // The second picture is the first with its channels moved, halved or inverted, so that the two
    // compete for the 256 entries. The right-hand side is built in full before it is assigned, so
    // c may be read while it is being replaced.
    std::vector<Colour> second = first;
    for (Colour& c : second)
        c = {static_cast<std::uint8_t>(255 - c[2]), c[0], static_cast<std::uint8_t>(c[1] / 2)};
    write_png(at("a.png"), rgb(width, height, first));
    write_png(at("b.png"), rgb(width, height, second));
    write_png(at("c.png"), rgba(2, 1, {{255, 0, 0, 255}, {0, 0, 0, 0}}));
    const RunResult result = pixraw({"a.png", "a.raw", "b.png", "b.raw", "c.png", "c.raw"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Raw a = read_raw(at("a.raw")), b = read_raw(at("b.raw")), c = read_raw(at("c.raw"));
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_EQ(a.palette, c.palette);
    EXPECT_LE(a.colours, 256);
    EXPECT_EQ(a.palette[0], (Colour{0, 0, 0}));  // c.png's transparency makes the background index 0
    // The floor is below the 34 dB asked of a single picture, as the same number of entries now
    // serves two different ones.
    EXPECT_GE(shown_psnr(a, first), 31.0);
    EXPECT_GE(shown_psnr(b, second), 31.0);
    EXPECT_EQ(c.pixels[1], 0);

    // Few colours in all: kept exactly, in the order they first appear.
    write_png(at("x.png"), rgb(2, 1, {{255, 0, 0}, {0, 255, 0}}));
    write_png(at("y.png"), rgb(2, 1, {{0, 255, 0}, {0, 0, 255}}));
    ASSERT_EQ(pixraw({"x.png", "x.raw", "y.png", "y.raw"}).status, 0);
    const Raw x = read_raw(at("x.raw")), y = read_raw(at("y.raw"));
    // Green is in both pictures and gets one entry. It is index 1 for y.png too, although it is
    // that picture's first colour.
    EXPECT_EQ(x.palette, (std::vector<Colour>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
    EXPECT_EQ(y.palette, x.palette);
    EXPECT_EQ(x.pixels, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(y.pixels, (std::vector<std::uint8_t>{1, 2}));

    // Indexed PNGs on one palette keep it and their indices.
    write_png(at("i.png"), indexed(4));
    write_png(at("j.png"), indexed(4));
    ASSERT_EQ(pixraw({"i.png", "i.raw", "j.png", "j.raw"}).status, 0);
    // The pixels start with indices 0, 5, 10, 15, so renumbering them by first appearance would
    // give 0, 1, 2, 3 and fail here.
    EXPECT_EQ(read_raw(at("i.raw")).palette, indexed(4).palette);
    EXPECT_EQ(read_raw(at("j.raw")).pixels, indices_of(indexed(4)));
}

TEST_F(Pixraw, RefusesBadOptionsAndPalettesWithNothingWritten)
{
    write_png(at("in.png"), rgb(2, 1, {{1, 2, 3}, {4, 5, 6}}));
    fixture::write_file(at("hello.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    // One entry over the limit, all of the same colour: the limit is on entries, not on distinct
    // colours.
    std::string many = "GIMP Palette\n";
    for (int i = 0; i < 257; ++i)
        many += "1 2 3\n";
    fixture::write_file(at("many.gpl"), {many.begin(), many.end()});
    const std::string bad = "JASC-PAL\n0100\n3\n0 0 0\n1 2\n3 4 5\n";
    fixture::write_file(at("bad.pal"), {bad.begin(), bad.end()});
    const std::string cut = "JASC-PAL\n0100\n3\n0 0 0\n";
    fixture::write_file(at("cut.pal"), {cut.begin(), cut.end()});
    const std::string one = "GIMP Palette\n0 0 0\n";
    fixture::write_file(at("one.gpl"), {one.begin(), one.end()});
    fs::create_directory(at("folder"));
    // Kept to compare at the end, because one of the cases names in.png as its output.
    const std::string in_png = fixture::read_file(at("in.png"));

    // The loop below puts "pixraw: " and a newline round each message. The case that expects the
    // usage text therefore cuts off those 8 characters and the final newline, 9 in all.
    const std::string usage =
        "pixraw: usage: pixraw [options] <picture> <output.raw> [<picture> <output.raw> ...]\n";
    const std::string not_palette = "it is not a palette: give an HSI Raw file, an indexed PNG, GIF, BMP, PCX, TGA or "
                                    "ILBM, a JASC-PAL (.pal) or GIMP (.gpl) palette, or vga";
    struct Case {
        std::vector<std::string> args;
        // The expected exit status follows the kind of failure: 1 for the command line, 2 for an
        // input that cannot be opened, 3 for a file whose contents will not do, 4 for an output.
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--colors", "300", "in.png", "out.raw"}, 1, "--colors takes a number from 1 to 256, not 300"},
        {{"--colors", "0", "in.png", "out.raw"}, 1, "--colors takes a number from 1 to 256, not 0"},
        {{"--colors=16x", "in.png", "out.raw"}, 1, "--colors takes a number from 1 to 256, not 16x"},
        {{"in.png", "out.raw", "--colors"}, 1, "--colors needs a value: see pixraw(1)"},
        {{"--background", "12345", "in.png", "out.raw"}, 1,
         "--background takes a colour as six hex digits RRGGBB, not 12345"},
        {{"--background", "00GG00", "in.png", "out.raw"}, 1,
         "--background takes a colour as six hex digits RRGGBB, not 00GG00"},
        {{"--dither", "in.png", "out.raw"}, 1, "unknown option --dither: see pixraw(1)"},
        {{"--no-dither=yes", "in.png", "out.raw"}, 1, "--no-dither takes no value"},
        {{"--colors", "16", "--palette", "vga", "in.png", "out.raw"}, 1,
         "--colors and --palette do not go together: the palette gives the colours"},
        {{"--transparent", "--colors", "1", "in.png", "out.raw"}, 1,
         "--transparent needs --colors 2 or more: index 0 is kept for the transparent pixels"},
        {{"--transparent", "--palette", "one.gpl", "in.png", "out.raw"}, 1,
         "--transparent needs a palette of 2 colours or more: index 0 is kept for the transparent pixels"},
        {{"in.png", "out.raw", "in.png"}, 1, usage.substr(8, usage.size() - 9)},
        {{"--palette", "missing.pal", "in.png", "out.raw"}, 2, "cannot open missing.pal: No such file or directory"},
        {{"--palette", "folder", "in.png", "out.raw"}, 2, "cannot open folder: it is a folder"},
        {{"--palette", "hello.txt", "in.png", "out.raw"}, 3, "hello.txt: " + not_palette},
        {{"--palette", "in.png", "in.png", "out.raw"}, 3,
         "in.png: this PNG is grey or truecolour, not indexed: give an indexed PNG"},
        {{"--palette", "many.gpl", "in.png", "out.raw"}, 3,
         "many.gpl: the palette has more than 256 colours, and a picture can use at most 256"},
        {{"--palette", "bad.pal", "in.png", "out.raw"}, 3,
         "bad.pal: line 5 is not a colour (red, green, blue from 0 to 255)"},
        {{"--palette", "cut.pal", "in.png", "out.raw"}, 3, "cut.pal: this JASC-PAL file ends after 1 of its 3 colours"},
        {{"in.png", "out.raw", "missing.png", "b.raw"}, 2, "cannot open missing.png: No such file or directory"},
        {{"in.png", "out.raw", "in.png", "./out.raw"}, 4, "./out.raw is named twice as an output"},
        {{"in.png", "out.raw", "in.png", "in.png"}, 4, "in.png is an input: choose another output name"},
        {{"--palette", "one.gpl", "in.png", "one.gpl"}, 4, "one.gpl is the palette file: choose another output name"},
    };
    for (const Case& c : cases) {
        const RunResult result = pixraw(c.args);
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_EQ(result.err, "pixraw: " + c.message + "\n");
        EXPECT_EQ(result.out, "");
        // Several cases have a good first pair and fail on a later one, so this also shows that a
        // run refused halfway leaves none of its outputs. Nothing is removed between cases: a file
        // left by one would fail the following ones too.
        EXPECT_FALSE(fs::exists(at("out.raw"))) << c.message;
        EXPECT_FALSE(fs::exists(at("b.raw"))) << c.message;
    }
    EXPECT_EQ(fixture::read_file(at("in.png")), in_png);
    EXPECT_EQ(fixture::read_file(at("one.gpl")), one);
}

TEST_F(Pixraw, AnOutputThatCannotBeWrittenTakesTheRunsOtherOutputsWithIt)
{
    write_png(at("in.png"), rgb(2, 1, {{1, 2, 3}, {4, 5, 6}}));
    // On Linux, /dev/full can be opened but writing to it fails with "no space left". It comes
    // second, so that a.raw belongs to a run that fails only at its last output.
    const RunResult result = pixraw({"in.png", "a.raw", "in.png", "/dev/full"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.err, "pixraw: cannot write /dev/full: No space left on device\n");
    EXPECT_FALSE(fs::exists(at("a.raw")));
    // Clearing up after the failure must not remove an output that is a device.
    EXPECT_TRUE(fs::exists("/dev/full"));
}

}  // namespace
