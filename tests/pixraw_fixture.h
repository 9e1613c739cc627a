// PNGs written with libpng, pixraw run as a user runs it, and its HSI Raw output read back:
// what the tests of pixraw share.
#pragma once

#include "header_text_parser.h"
#include "picture_fixture.h"
#include "program_runner.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pixraw_fixture {

using Colour = std::array<std::uint8_t, 3>;

// The defaults describe an 8-bit RGB picture of one pixel, so a test sets only what differs. The
// samples must hold whole rows of equal length for the given height, since write_png works out the
// row length from them.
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

// The png_set_ calls only collect the header data in info, and png_write_info writes it, so they
// all have to come before that call.
inline void write_png(const fs::path& path, const Png& image)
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
        // Fills the grey field and the RGB fields alike, and libpng uses those that fit the colour
        // type. For grey the first two bytes make one 16-bit value, so {1, 2} is 258; for RGB each
        // of the first three bytes is a sample.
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
    // Taken from the data, so it fits any depth and colour type: 15 bytes in one row are five RGB
    // pixels. The height must not be 0.
    const std::size_t row_bytes = image.samples.size() / static_cast<std::size_t>(image.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height; ++y)
        rows.push_back(const_cast<png_bytep>(image.samples.data()) + static_cast<std::size_t>(y) * row_bytes);
    // Takes the picture as a whole, so libpng can make the Adam7 passes of an interlaced one
    // itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // libpng does not close the file. Closing it here flushes the last bytes before another
    // program reads it.
    std::fclose(out);
}

// An indexed PNG whose pixels use every index of a palette of 2^depth distinct colours.
inline Png indexed(int depth)
{
    Png image;
    image.colour_type = PNG_COLOR_TYPE_PALETTE;
    image.bit_depth = depth;
    const int colours = 1 << depth;
    image.width = 16;
    // Gives at least as many pixels as colours: 18 rows, or 288 pixels, for 256 colours. As the
    // step of 5 is coprime to any power of two, the pixels then reach all the indices.
    image.height = colours / 16 + 2;
    for (int i = 0; i < colours; ++i)
        image.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i * 7)});
    // The leftmost pixel goes into the highest bits, as PNG wants it. At depth 2 the first four
    // indices are 0, 1, 2, 3 and pack into 00011011, or 27. A row of 16 pixels ends on a byte
    // boundary at depths 1, 2, 4 and 8.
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

// Repeats the formula of indexed() without unpacking the samples, so it is right only for pictures
// made there, and the two must change together.
inline std::vector<std::uint8_t> indices_of(const Png& image)
{
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < image.width * image.height; ++i)
        indices.push_back(static_cast<std::uint8_t>(i * 5 % (1 << image.bit_depth)));
    return indices;
}

// An RGB PNG from a list of pixel colours.
inline Png rgb(int width, int height, const std::vector<Colour>& pixels)
{
    // The size is not checked against the list: the caller must give width * height pixels, or the
    // rows come out with the wrong length.
    Png image;
    image.width = width;
    image.height = height;
    for (const Colour& c : pixels)
        image.samples.insert(image.samples.end(), c.begin(), c.end());
    return image;
}

using Rgba = std::array<std::uint8_t, 4>;

// An RGBA PNG from a list of pixel colours.
inline Png rgba(int width, int height, const std::vector<Rgba>& pixels)
{
    Png image;
    image.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    image.width = width;
    image.height = height;
    for (const Rgba& c : pixels)
        image.samples.insert(image.samples.end(), c.begin(), c.end());
    return image;
}

// A truecolour picture with thousands of colours, as smooth as a photo's: gradients across
// and down, and soft waves of blue.
inline std::vector<Colour> truecolour_pixels(int width, int height)
{
    // Red runs from 40 to 190, green from 60 to 180 and blue from 60 to 160, so no cast wraps
    // round. The .5 in 110.5 makes the cut to an integer round to the nearest. Both sides must be
    // at least 2, because of the divisions.
    std::vector<Colour> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back({static_cast<std::uint8_t>(40 + x * 150 / (width - 1)),
                              static_cast<std::uint8_t>(60 + y * 120 / (height - 1)),
                              static_cast<std::uint8_t>(110.5 + 50 * std::sin(x / 9.0) * std::cos(y / 7.0))});
    return pixels;
}

// The 8-bit value the VGA shows for a palette byte: pixhdr's v >> 2 in the DAC, seen as
// (d << 2) | (d >> 4).
inline std::uint8_t vga_shown(std::uint8_t v)
{
    // Repeating the top two bits at the bottom makes the range reach both ends: 255 becomes 63 and
    // is shown as 252 | 3 = 255. 200 becomes 50 and is shown as 203.
    const int dac = v >> 2;
    return static_cast<std::uint8_t>(dac << 2 | dac >> 4);
}

struct Raw {
    int width, height, colours, hordpi, verdpi, gamma, version;
    std::vector<Colour> palette;
    std::vector<std::uint8_t> pixels;
};

inline Raw read_raw(const fs::path& path)
{
    const std::string bytes = fixture::read_file(path);
    // bytes.at throws when the file is too short, so a cut header or palette ends the test instead
    // of giving made-up values.
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes.at(i)); };
    // Words are big-endian and signed: the bytes 1, 0 are 256.
    const auto word = [&](std::size_t i) { return static_cast<int>(static_cast<std::int16_t>(at(i) << 8 | at(i + 1))); };
    // The values follow the order of the members, not of the file: version is the last member but
    // stands first, at offset 6.
    Raw raw{word(8), word(10), word(12), word(14), word(16), word(18), word(6), {}, {}};
    EXPECT_EQ(bytes.substr(0, 6), "mhwanh");
    for (std::size_t i = 0; i < static_cast<std::size_t>(raw.colours); ++i)
        raw.palette.push_back({at(32 + i * 3), at(33 + i * 3), at(34 + i * 3)});
    // The palette follows a header of 32 bytes, so with 256 colours the pixels start at 32 + 768 =
    // 800. All that follows is taken as pixels, so surplus bytes show up in comparisons.
    const std::size_t start = 32 + static_cast<std::size_t>(raw.colours) * 3;
    for (std::size_t i = start; i < bytes.size(); ++i)
        raw.pixels.push_back(at(i));
    return raw;
}

// googletest makes a new object for each test, so files cannot pass from one test to another
// through scratch_.
class Pixraw : public testing::Test {
protected:

    fs::path at(const std::string& name) const { return scratch_.work() / name; }
    RunResult pixraw(const std::vector<std::string>& args) const
    {
        return run_program(PIXRAW_PATH, args, scratch_.work(), scratch_.root());
    }

    // PNG to HSI Raw to header; the header must say what the HSI Raw file holds.
    Raw convert(const Png& image, std::vector<std::string> options = {})
    {
        // Overwrites the in.png and out.raw of an earlier call in the same test; the earlier Raw
        // stays valid, as it holds its own data.
        write_png(at("in.png"), image);
        options.insert(options.end(), {"in.png", "out.raw"});
        const RunResult imported = pixraw(options);
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.err, "");
        const Raw raw = read_raw(at("out.raw"));

        const RunResult converted = run_program(PIXHDR_PATH, {"out.raw", "out.h"}, scratch_.work(), scratch_.root());
        EXPECT_EQ(converted.status, 0) << converted.err;
        const auto header = header_text::parse(fixture::read_file(at("out.h")));
        EXPECT_TRUE(header.has_value());
        // A failed EXPECT does not stop the test, so the header is looked at only if it could be
        // parsed.
        if (header) {
            EXPECT_EQ(header->width, raw.width);
            EXPECT_EQ(header->height, raw.height);
            EXPECT_EQ(header->colors, raw.colours);
            // i counts single channels: i / 3 is the entry and i % 3 its red, green or blue. The
            // header has 6-bit values, so a palette byte of 200 must be 50 there.
            for (std::size_t i = 0; i < raw.palette.size() * 3; ++i)
                EXPECT_EQ(header->palette[i], raw.palette[i / 3][i % 3] >> 2);
            EXPECT_EQ(std::vector<long>(raw.pixels.begin(), raw.pixels.end()), header->pixels);
        }
        return raw;
    }

    void expect_refused(const Png& image, const std::string& reason)
    {
        // An out.raw from an earlier convert would make the last check fail, so it goes first.
        fs::remove(at("out.raw"));
        write_png(at("in.png"), image);
        const RunResult result = pixraw({"in.png", "out.raw"});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "pixraw: in.png: " + reason + "\n");
        EXPECT_FALSE(fs::exists(at("out.raw")));
    }

    ScratchFolder scratch_{"pixraw"};
};

}  // namespace pixraw_fixture
