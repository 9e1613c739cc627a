// pixraw from PNGs written here with libpng, then pixhdr on its output: the header's palette
// and pixels are the PNG's, and every refusal has its message, its status and no file.
#include "pixraw_fixture.h"

namespace {

using namespace pixraw_fixture;

TEST_F(Pixraw, IndexedPngsKeepTheirPaletteAndIndices)
{
    for (const int depth : {1, 2, 4, 8}) {
        const Png image = indexed(depth);
        const Raw raw = convert(image);
        EXPECT_EQ(raw.colours, 1 << depth) << depth;
        EXPECT_EQ(raw.palette, image.palette) << depth;
        EXPECT_EQ(raw.pixels, indices_of(image)) << depth;
        EXPECT_EQ(raw.width, 16);
    }
}

TEST_F(Pixraw, InterlacedIndexedPngReadsTheSame)
{
    Png image = indexed(4);
    image.interlaced = true;
    EXPECT_EQ(convert(image).pixels, indices_of(image));
}

TEST_F(Pixraw, ColoursGetAPaletteInTheOrderTheyFirstAppear)
{
    const Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, grey{128, 128, 128};
    const Raw raw = convert(rgb(3, 2, {green, green, red, blue, green, grey}));
    EXPECT_EQ(raw.palette, (std::vector<Colour>{green, red, blue, grey}));
    EXPECT_EQ(raw.pixels, (std::vector<std::uint8_t>{0, 0, 1, 2, 0, 3}));
    EXPECT_EQ(raw.version, 4);
    EXPECT_EQ(raw.gamma, 100);
    EXPECT_EQ(raw.hordpi, 72);
    EXPECT_EQ(raw.verdpi, 72);
}

TEST_F(Pixraw, GreyOpaqueAlphaAndSixteenBitPngs)
{
    struct Case {
        const char* name;
        int colour_type;
        int bit_depth;
        int width;
        std::vector<std::uint8_t> samples;
        std::vector<Colour> palette;
        std::vector<std::uint8_t> pixels;
    };
    const Case cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, 4, {10, 200, 10, 0}, {{10, 10, 10}, {200, 200, 200}, {0, 0, 0}}, {0, 1, 0, 2}},
        {"opaque RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, 2, {1, 2, 3, 255, 4, 5, 6, 255}, {{1, 2, 3}, {4, 5, 6}}, {0, 1}},
        {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, 2, {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0xFF, 0xFF},
         {{255, 128, 0}, {18, 0, 255}}, {0, 1}},
    };
    for (const Case& c : cases) {
        Png image;
        image.colour_type = c.colour_type;
        image.bit_depth = c.bit_depth;
        image.width = c.width;
        image.samples = c.samples;
        const Raw raw = convert(image);
        EXPECT_EQ(raw.palette, c.palette) << c.name;
        EXPECT_EQ(raw.pixels, c.pixels) << c.name;
    }
}

TEST_F(Pixraw, ResolutionFromThePhysicalPixelSize)
{
    const std::pair<std::optional<std::pair<png_uint_32, int>>, int> cases[] = {
        {std::nullopt, 72},
        {std::pair<png_uint_32, int>{2835, PNG_RESOLUTION_METER}, 72},
        {std::pair<png_uint_32, int>{3780, PNG_RESOLUTION_METER}, 96},
        {std::pair<png_uint_32, int>{11811, PNG_RESOLUTION_METER}, 300},
        {std::pair<png_uint_32, int>{5, PNG_RESOLUTION_UNKNOWN}, 72},  // a shape, not a size
    };
    for (const auto& [phys, dpi] : cases) {
        Png image = rgb(1, 1, {{9, 9, 9}});
        image.pixels_per_unit = phys;
        const Raw raw = convert(image);
        EXPECT_EQ(raw.hordpi, dpi);
        EXPECT_EQ(raw.verdpi, dpi);
    }
}

TEST_F(Pixraw, AnIndexedPngWithAHarmlessTransparencyChunkIsKept)
{
    Png image = indexed(2);
    image.alpha = {255, 255, 255, 255};  // a tRNS chunk that hides nothing
    const Raw raw = convert(image);
    EXPECT_EQ(raw.palette, image.palette);
    EXPECT_EQ(raw.pixels, indices_of(image));

    Png unused;  // index 3 is transparent, but no pixel uses it
    unused.colour_type = PNG_COLOR_TYPE_PALETTE;
    unused.width = 3;
    unused.palette = {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {1, 2, 3}};
    unused.alpha = {255, 255, 255, 0};
    unused.samples = {2, 0, 1};
    const Raw kept = convert(unused);
    EXPECT_EQ(kept.palette, unused.palette);
    EXPECT_EQ(kept.pixels, (std::vector<std::uint8_t>{2, 0, 1}));
}

TEST_F(Pixraw, RefusesASideAboveWhatAnHsiRawPictureHolds)
{
    Png wide;
    wide.colour_type = PNG_COLOR_TYPE_GRAY;
    wide.width = 32768;
    wide.samples.assign(32768, 0);
    expect_refused(wide, "it is 32768 x 1 pixels, and an HSI Raw picture holds at most 32767 on a side: scale it "
                         "down first");
}

TEST_F(Pixraw, RefusesFilesThatAreNotPngsOrAreDamaged)
{
    fixture::write_file(at("text.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
    RunResult result = pixraw({"text.png", "out.raw"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "pixraw: text.png: it is not a PNG file: give a PNG picture\n");

    write_png(at("whole.png"), indexed(8));
    const std::string whole = fixture::read_file(at("whole.png"));
    for (const std::size_t cut : {std::size_t{12}, std::size_t{40}, whole.size() / 2, whole.size() - 13}) {
        fixture::write_file(at("cut.png"), {whole.begin(), whole.begin() + static_cast<long>(cut)});
        result = pixraw({"cut.png", "out.raw"});
        EXPECT_EQ(result.status, 3) << cut;
        EXPECT_TRUE(result.err.starts_with("pixraw: cut.png: it is damaged (")) << result.err;
        EXPECT_TRUE(result.err.ends_with("): export it again\n")) << result.err;
    }
    EXPECT_FALSE(fs::exists(at("out.raw")));
}

TEST_F(Pixraw, CommandLineAndFiles)
{
    write_png(at("in.png"), indexed(1));
    const std::string png = fixture::read_file(at("in.png"));
    fs::create_directory(at("folder"));
    const std::string usage =
        "pixraw: usage: pixraw [options] <input.png> <output.raw> [<input.png> <output.raw> ...]\n";

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{}, 1, usage},
        {{"in.png"}, 1, usage},
        {{"in.png", "a.raw", "b.raw"}, 1, usage},
        {{"missing.png", "out.raw"}, 2, "pixraw: cannot open missing.png: No such file or directory\n"},
        {{"folder", "out.raw"}, 2, "pixraw: cannot open folder: it is a folder\n"},
        {{"in.png", "in.png"}, 4, "pixraw: in.png is an input: choose another output name\n"},
        {{"in.png", "no/such/out.raw"}, 4, "pixraw: cannot write no/such/out.raw: No such file or directory\n"},
        {{"in.png", "/dev/full"}, 4, "pixraw: cannot write /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = pixraw(c.args);
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(fixture::read_file(at("in.png")), png);
    EXPECT_FALSE(fs::exists(at("out.raw")));
    EXPECT_TRUE(fs::exists("/dev/full"));

    const RunResult help = pixraw({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with(usage.substr(8))) << help.out;
    EXPECT_EQ(help.err, "");
}

}  // namespace
