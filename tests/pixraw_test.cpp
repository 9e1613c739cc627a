// pixraw from PNGs written here with libpng, then pixhdr on its output: the header's palette
// and pixels are the PNG's, and every refusal has its message, its status and no file.
#include "header_text_parser.h"
#include "picture_fixture.h"
#include "program_runner.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Colour = std::array<std::uint8_t, 3>;

struct Png {
    int width = 1;
    int height = 1;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> samples;  // rows of packed samples as PNG stores them
    std::vector<Colour> palette;        // for indexed PNGs
    std::vector<std::uint8_t> alpha;    // tRNS of an indexed PNG
    std::optional<std::array<std::uint8_t, 6>> colour_key;  // tRNS of grey or RGB: 16-bit grey or R, G, B
    std::optional<std::pair<png_uint_32, int>> pixels_per_unit;  // pHYs
};

void write_png(const fs::path& path, const Png& image)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bit_depth, image.colour_type, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (const Colour& c : image.palette)
        entries.push_back({c[0], c[1], c[2]});
    if (!entries.empty())
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    if (!image.alpha.empty())
        png_set_tRNS(png, info, image.alpha.data(), static_cast<int>(image.alpha.size()), nullptr);
    if (image.colour_key) {
        const auto& k = *image.colour_key;
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(k[0] << 8 | k[1]);
        key.red = static_cast<png_uint_16>(k[0]);
        key.green = static_cast<png_uint_16>(k[1]);
        key.blue = static_cast<png_uint_16>(k[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (image.pixels_per_unit)
        png_set_pHYs(png, info, image.pixels_per_unit->first, image.pixels_per_unit->first,
                     image.pixels_per_unit->second);
    png_write_info(png, info);
    const std::size_t row_bytes = image.samples.size() / static_cast<std::size_t>(image.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height; ++y)
        rows.push_back(const_cast<png_bytep>(image.samples.data()) + static_cast<std::size_t>(y) * row_bytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// An indexed PNG whose pixels use every index of a palette of 2^depth distinct colours.
Png indexed(int depth)
{
    Png image;
    image.colour_type = PNG_COLOR_TYPE_PALETTE;
    image.bit_depth = depth;
    const int colours = 1 << depth;
    image.width = 16;
    image.height = colours / 16 + 2;
    for (int i = 0; i < colours; ++i)
        image.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i * 7)});
    const int per_byte = 8 / depth;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; x += per_byte) {
            int byte = 0;
            for (int k = 0; k < per_byte; ++k)
                byte = byte << depth | ((y * image.width + x + k) * 5 % colours);
            image.samples.push_back(static_cast<std::uint8_t>(byte));
        }
    return image;
}

std::vector<std::uint8_t> indices_of(const Png& image)
{
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < image.width * image.height; ++i)
        indices.push_back(static_cast<std::uint8_t>(i * 5 % (1 << image.bit_depth)));
    return indices;
}

// An RGB PNG from a list of pixel colours.
Png rgb(int width, int height, const std::vector<Colour>& pixels)
{
    Png image;
    image.width = width;
    image.height = height;
    for (const Colour& c : pixels)
        image.samples.insert(image.samples.end(), c.begin(), c.end());
    return image;
}

struct Raw {
    int width, height, colours, hordpi, verdpi, gamma, version;
    std::vector<Colour> palette;
    std::vector<std::uint8_t> pixels;
};

Raw read_raw(const fs::path& path)
{
    const std::string bytes = fixture::read_file(path);
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes.at(i)); };
    const auto word = [&](std::size_t i) { return static_cast<int>(static_cast<std::int16_t>(at(i) << 8 | at(i + 1))); };
    Raw raw{word(8), word(10), word(12), word(14), word(16), word(18), word(6), {}, {}};
    EXPECT_EQ(bytes.substr(0, 6), "mhwanh");
    for (int i = 0; i < raw.colours; ++i)
        raw.palette.push_back({at(32 + i * 3u), at(33 + i * 3u), at(34 + i * 3u)});
    const std::size_t start = 32 + static_cast<std::size_t>(raw.colours) * 3;
    for (std::size_t i = start; i < bytes.size(); ++i)
        raw.pixels.push_back(at(i));
    return raw;
}

class Pixraw : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("pixraw-" + std::to_string(::getpid()) + "-" + test->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path at(const std::string& name) const { return dir_ / "work" / name; }
    RunResult pixraw(const std::vector<std::string>& args) const
    {
        return run_program(PIXRAW_PATH, args, dir_ / "work", dir_);
    }

    // PNG to HSI Raw to header; the header must say what the HSI Raw file holds.
    Raw convert(const Png& image)
    {
        write_png(at("in.png"), image);
        const RunResult imported = pixraw({"in.png", "out.raw"});
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.err, "");
        const Raw raw = read_raw(at("out.raw"));

        const RunResult converted = run_program(PIXHDR_PATH, {"out.raw", "out.h"}, dir_ / "work", dir_);
        EXPECT_EQ(converted.status, 0) << converted.err;
        const auto header = header_text::parse(fixture::read_file(at("out.h")));
        EXPECT_TRUE(header.has_value());
        if (header) {
            EXPECT_EQ(header->width, raw.width);
            EXPECT_EQ(header->height, raw.height);
            EXPECT_EQ(header->colors, raw.colours);
            for (std::size_t i = 0; i < raw.palette.size() * 3; ++i)
                EXPECT_EQ(header->palette[i], raw.palette[i / 3][i % 3] >> 2);
            EXPECT_EQ(std::vector<long>(raw.pixels.begin(), raw.pixels.end()), header->pixels);
        }
        return raw;
    }

    void expect_refused(const Png& image, const std::string& reason)
    {
        fs::remove(at("out.raw"));
        write_png(at("in.png"), image);
        const RunResult result = pixraw({"in.png", "out.raw"});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "pixraw: in.png: " + reason + "\n");
        EXPECT_FALSE(fs::exists(at("out.raw")));
    }

    fs::path dir_;
};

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
    Png grey;
    grey.colour_type = PNG_COLOR_TYPE_GRAY;
    grey.width = 4;
    grey.samples = {10, 200, 10, 0};
    Raw raw = convert(grey);
    EXPECT_EQ(raw.palette, (std::vector<Colour>{{10, 10, 10}, {200, 200, 200}, {0, 0, 0}}));
    EXPECT_EQ(raw.pixels, (std::vector<std::uint8_t>{0, 1, 0, 2}));

    Png opaque;
    opaque.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    opaque.width = 2;
    opaque.samples = {1, 2, 3, 255, 4, 5, 6, 255};
    raw = convert(opaque);
    EXPECT_EQ(raw.palette, (std::vector<Colour>{{1, 2, 3}, {4, 5, 6}}));

    Png deep;
    deep.bit_depth = 16;
    deep.width = 2;
    deep.samples = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0xFF, 0xFF};
    raw = convert(deep);
    EXPECT_EQ(raw.palette, (std::vector<Colour>{{255, 128, 0}, {18, 0, 255}}));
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

TEST_F(Pixraw, RefusesWhatAnHsiRawPictureCannotHold)
{
    std::vector<Colour> many;
    for (int i = 0; i < 257; ++i)
        many.push_back({static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256), 0});
    expect_refused(rgb(257, 1, many),
                   "it has more than 256 colours: reduce them to 256 first, for example with a quantiser such as "
                   "pngquant");
    many.pop_back();
    EXPECT_EQ(convert(rgb(256, 1, many)).colours, 256);

    const std::string transparent = "it has transparent pixels: flatten it onto a background colour first";
    Png see_through;
    see_through.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    see_through.width = 2;
    see_through.samples = {1, 2, 3, 255, 4, 5, 6, 128};
    expect_refused(see_through, transparent);

    Png keyed = rgb(2, 1, {{7, 7, 7}, {8, 8, 8}});
    keyed.colour_key = std::array<std::uint8_t, 6>{8, 8, 8, 0, 0, 0};
    expect_refused(keyed, transparent);

    Png indexed_alpha = indexed(2);
    indexed_alpha.alpha = {255, 255, 0};  // index 2 is transparent and used
    expect_refused(indexed_alpha, transparent);
    indexed_alpha.alpha = {255, 255, 255, 255};  // a tRNS chunk that hides nothing
    EXPECT_EQ(convert(indexed_alpha).colours, 4);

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

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{}, 1, "pixraw: usage: pixraw <input.png> <output.raw>\n"},
        {{"in.png"}, 1, "pixraw: usage: pixraw <input.png> <output.raw>\n"},
        {{"in.png", "a.raw", "b.raw"}, 1, "pixraw: usage: pixraw <input.png> <output.raw>\n"},
        {{"missing.png", "out.raw"}, 2, "pixraw: cannot open missing.png: No such file or directory\n"},
        {{"folder", "out.raw"}, 2, "pixraw: cannot open folder: it is a folder\n"},
        {{"in.png", "in.png"}, 4, "pixraw: in.png is the input: choose another output name\n"},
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
}

}  // namespace
