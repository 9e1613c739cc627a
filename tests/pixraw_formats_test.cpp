// pixraw on the formats of paint programs and the web: pictures written here with libpng and
// turned into each format by ImageMagick (QOI and ILBM, which it does not write, by the
// small writers below), each checked pixel by pixel against the PNG it came from; hostile
// headers refused before anything is allocated for them. pixraw runs with no display in its
// environment (only LANG=C), as on a build machine.
#include "pixraw_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace pixraw_fixture;

// ImageMagick's convert, run as a user runs it.
void magick(const fs::path& folder, const std::vector<std::string>& args)
{
    const RunResult result = run_program("/usr/bin/convert", args, folder, folder);
    ASSERT_EQ(result.status, 0) << result.err;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (const int shift : {24, 16, 8, 0})
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// A QOI of the pixels, each as one RGBA operation (any decoder reads them; compression is
// not what is tested).
std::vector<std::uint8_t> qoi_file(int width, int height, const std::vector<Rgba>& pixels)
{
    std::vector<std::uint8_t> out = {'q', 'o', 'i', 'f'};
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    out.insert(out.end(), {4, 0});
    for (const Rgba& p : pixels)
        out.insert(out.end(), {0xFF, p[0], p[1], p[2], p[3]});
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 1});
    return out;
}

void chunk(std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& data)
{
    out.insert(out.end(), id, id + 4);
    put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2 != 0)
        out.push_back(0);
}

// An uncompressed ILBM (bit planes, rows padded to 16 pixels) or PBM (a byte a pixel, rows
// padded to an even length), as Deluxe Paint and GrafX2 save them.
std::vector<std::uint8_t> iff_file(const Png& image, bool packed)
{
    const std::vector<std::uint8_t> indices = indices_of(image);
    const int planes = packed ? 8 : image.bit_depth;
    std::vector<std::uint8_t> header;
    put16(header, static_cast<std::uint32_t>(image.width));
    put16(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {0, 0, 0, 0, static_cast<std::uint8_t>(planes), 0, 0, 0, 0, 0, 10, 11});
    put16(header, 320);
    put16(header, 200);
    std::vector<std::uint8_t> colours;
    for (const Colour& c : image.palette)
        colours.insert(colours.end(), c.begin(), c.end());
    std::vector<std::uint8_t> body;
    const auto width = static_cast<std::size_t>(image.width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
        if (packed) {
            body.insert(body.end(), indices.begin() + static_cast<long>(y * width),
                        indices.begin() + static_cast<long>((y + 1) * width));
            if (width % 2 != 0)
                body.push_back(0);
            continue;
        }
        const std::size_t row_bytes = (width + 15) / 16 * 2;
        for (int plane = 0; plane < planes; ++plane) {
            std::vector<std::uint8_t> row(row_bytes);
            for (std::size_t x = 0; x < width; ++x)
                if ((indices[y * width + x] >> plane & 1) != 0)
                    row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | 0x80 >> (x % 8));
            body.insert(body.end(), row.begin(), row.end());
        }
    }
    std::vector<std::uint8_t> form = {};
    const char* type = packed ? "PBM " : "ILBM";
    form.insert(form.end(), type, type + 4);
    chunk(form, "BMHD", header);
    chunk(form, "CMAP", colours);
    chunk(form, "BODY", body);
    std::vector<std::uint8_t> out = {'F', 'O', 'R', 'M'};
    put32(out, static_cast<std::uint32_t>(form.size()));
    out.insert(out.end(), form.begin(), form.end());
    return out;
}

// A GIF of `indices` on the global colour table `palette` (2, 4, ... 256 entries). Each code
// is one pixel, a clear code coming before the decoder's table would need wider codes: any
// decoder reads it, and no entry of the table need be used.
std::vector<std::uint8_t> gif_file(int width, int height, const std::vector<Colour>& palette,
                                   const std::vector<std::uint8_t>& indices)
{
    int table_bits = 1;
    while ((std::size_t{1} << table_bits) < palette.size())
        ++table_bits;
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    const auto put_le16 = [&](int value) {
        out.insert(out.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    };
    put_le16(width);
    put_le16(height);
    out.insert(out.end(), {static_cast<std::uint8_t>(0x80 | (table_bits - 1)), 0, 0});
    for (const Colour& c : palette)
        out.insert(out.end(), c.begin(), c.end());
    out.push_back(0x2C);
    for (const int value : {0, 0, width, height})
        put_le16(value);
    out.push_back(0);
    const int code_size = std::max(table_bits, 2);
    const unsigned clear = 1U << code_size;
    const int code_bits = code_size + 1;
    std::vector<unsigned> codes;
    const std::size_t run = (std::size_t{1} << code_size) - 3;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % run == 0)
            codes.push_back(clear);
        codes.push_back(indices[i]);
    }
    codes.push_back(clear + 1);
    std::vector<std::uint8_t> data;
    unsigned bits = 0;
    int held = 0;
    for (const unsigned code : codes) {
        bits |= code << held;
        for (held += code_bits; held >= 8; held -= 8, bits >>= 8)
            data.push_back(static_cast<std::uint8_t>(bits));
    }
    if (held > 0)
        data.push_back(static_cast<std::uint8_t>(bits));
    out.push_back(static_cast<std::uint8_t>(code_size));
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + length));
    }
    out.insert(out.end(), {0, 0x3B});
    return out;
}

class Formats : public Pixraw {
protected:
    // `name` through pixraw (with `options`); the HSI Raw file it writes.
    Raw converted(const std::string& name, std::vector<std::string> options = {})
    {
        options.insert(options.end(), {name, "out.raw"});
        const RunResult result = pixraw(options);
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.err, "");
        return read_raw(at("out.raw"));
    }

    // Each pixel's colour in `raw` is `colours`' at that pixel.
    static void expect_colours(const Raw& raw, const std::vector<Colour>& colours, const std::string& name)
    {
        ASSERT_EQ(raw.pixels.size(), colours.size()) << name;
        for (std::size_t i = 0; i < colours.size(); ++i)
            ASSERT_EQ(raw.palette.at(raw.pixels[i]), colours[i]) << name << " pixel " << i;
    }
};

// 16 x 6 with every index of a 16-colour palette; and 32 colours of a gradient.
TEST_F(Formats, IndexedPicturesKeepTheirPaletteAndIndicesAndTruecolourOnesTheirColours)
{
    Png indexed_png = indexed(4);
    write_png(at("indexed.png"), indexed_png);
    std::vector<Colour> gradient;
    for (int i = 0; i < 32; ++i)
        gradient.push_back({static_cast<std::uint8_t>(i * 8), static_cast<std::uint8_t>(200 - i * 5),
                            static_cast<std::uint8_t>(i * 37 % 256)});
    write_png(at("truecolour.png"), rgb(8, 4, gradient));
    std::vector<Colour> indexed_colours;
    for (const std::uint8_t index : indices_of(indexed_png))
        indexed_colours.push_back(indexed_png.palette[index]);

    struct Case {
        const char* name;
        std::vector<std::string> magick;  // options and the output's prefix, or none: written here
        std::size_t palette_entries;     // of the indexed one, as its format holds it
        bool truecolour;                  // the format holds truecolour too
    };
    // ImageMagick writes a TGA's rows top first only when told to.
    const Case cases[] = {
        {"GIF", {"GIF:"}, 16, false},
        {"BMP, 4-bit", {"-compress", "none", "BMP3:"}, 16, true},
        {"BMP, 8-bit RLE", {"-compress", "RLE", "BMP3:"}, 256, true},
        {"PCX", {"PCX:"}, 256, true},  // an 8-bit PCX has 256 entries
        {"TGA", {"-orient", "TopLeft", "TGA:"}, 16, true},
        {"TGA, RLE", {"-orient", "TopLeft", "-compress", "RLE", "TGA:"}, 16, true},
        {"QOI", {}, 0, true},
        {"ILBM", {}, 16, false},
        {"PBM", {}, 16, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        std::optional<Raw> kept;
        if (name == "QOI") {
            std::vector<Rgba> pixels;
            for (const Colour& colour : gradient)
                pixels.push_back({colour[0], colour[1], colour[2], 0xFF});
            fixture::write_file(at("truecolour.x"), qoi_file(8, 4, pixels));
        } else if (name == "ILBM" || name == "PBM") {
            fixture::write_file(at("indexed.x"), iff_file(indexed_png, name == "PBM"));
            kept = converted("indexed.x");
        } else {
            std::vector<std::string> args = {"indexed.png", "-type", "Palette"};
            args.insert(args.end(), c.magick.begin(), c.magick.end() - 1);
            args.push_back(c.magick.back() + "indexed.x");
            magick(scratch_.work(), args);
            kept = converted("indexed.x");
            if (c.truecolour) {
                args = {"truecolour.png", "-type", "TrueColor"};
                args.insert(args.end(), c.magick.begin(), c.magick.end() - 1);
                args.push_back(c.magick.back() + "truecolour.x");
                magick(scratch_.work(), args);
            }
        }
        if (kept) {
            ASSERT_EQ(kept->palette.size(), c.palette_entries) << name;
            EXPECT_TRUE(std::equal(indexed_png.palette.begin(), indexed_png.palette.end(), kept->palette.begin()))
                << name;
            EXPECT_EQ(kept->pixels, indices_of(indexed_png)) << name;
            EXPECT_EQ(kept->width, indexed_png.width) << name;
            expect_colours(*kept, indexed_colours, name);
        }
        if (name == "PBM") {  // rows of an odd width are padded to an even length
            Png narrow = indexed(2);
            narrow.width = 5;
            fixture::write_file(at("narrow.x"), iff_file(narrow, true));
            const Raw raw = converted("narrow.x");
            EXPECT_EQ(raw.palette, narrow.palette);
            EXPECT_EQ(raw.pixels, indices_of(narrow));
        }
        if (fs::exists(at("truecolour.x"))) {
            const Raw colours = converted("truecolour.x");
            EXPECT_EQ(colours.palette, gradient) << name << ": in the order the colours first appear";
            expect_colours(colours, gradient, name);
            fs::remove(at("truecolour.x"));
        }
    }
}

// A GIF's colour table is its palette, entries that no pixel uses included (those before,
// between and after the used ones), as an indexed PNG's is.
TEST_F(Formats, AGifKeepsItsWholeColourTable)
{
    std::vector<Colour> table;
    for (int i = 0; i < 16; ++i)
        table.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16),
                         static_cast<std::uint8_t>(i * 37 % 256)});
    const std::vector<std::uint8_t> indices = {3, 7, 1, 3, 7, 7, 1, 1, 3, 7, 3, 1};
    fixture::write_file(at("unused.gif"), gif_file(6, 2, table, indices));
    const Raw raw = converted("unused.gif");
    EXPECT_EQ(raw.palette, table);
    EXPECT_EQ(raw.pixels, indices);
}

// A JPEG's colours come back near the PNG's, an Adobe CMYK one's too; its density in dots
// per inch is the resolution.
TEST_F(Formats, JpegsConvert)
{
    const std::vector<Colour> pixels = truecolour_pixels(64, 40);
    write_png(at("photo.png"), rgb(64, 40, pixels));
    magick(scratch_.work(), {"photo.png", "-quality", "95", "-density", "150", "-units", "PixelsPerInch", "photo.jpg"});
    magick(scratch_.work(), {"photo.png", "-quality", "95", "-colorspace", "CMYK", "cmyk.jpg"});
    for (const char* name : {"photo.jpg", "cmyk.jpg"}) {
        const Raw raw = converted(name);
        ASSERT_EQ(raw.pixels.size(), pixels.size());
        double error = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k)
                error += std::abs(raw.palette[raw.pixels[i]][k] - pixels[i][k]);
        EXPECT_LT(error / static_cast<double>(pixels.size() * 3), 4.0) << name;
        if (std::string(name) == "photo.jpg") {
            EXPECT_EQ(raw.hordpi, 150);
        }
    }
}

// A GIF's transparent index, and a 32-bit BMP's and TGA's alpha: with --transparent, the
// see-through pixels are index 0 and only they are.
TEST_F(Formats, TransparencyIsKept)
{
    std::vector<Rgba> pixels;
    for (int i = 0; i < 8; ++i)
        pixels.push_back({static_cast<std::uint8_t>(30 * i), 90, 200, static_cast<std::uint8_t>(i % 2 != 0 ? 0xFF : 0)});
    write_png(at("sprite.png"), rgba(8, 1, pixels));
    for (const char* output : {"GIF:sprite.x", "BMP:sprite.x", "TGA:sprite.x"}) {
        magick(scratch_.work(), {"sprite.png", output});
        const Raw raw = converted("sprite.x", {"--transparent", "--no-dither"});
        ASSERT_EQ(raw.pixels.size(), 8U) << output;
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(raw.pixels[i] == 0, i % 2 == 0) << output << " pixel " << i;
    }
}

// Under a 512 MB address space: a header claiming more than pixraw converts is refused in
// one line, before anything is allocated for it; one within the limits whose data is not
// there is refused as damaged, without its claimed size being allocated.
TEST_F(Formats, AClaimedSizeIsRefusedBeforeItIsAllocated)
{
    RunOptions options;
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer reserves terabytes of address space for itself
    options.memory_limit = rlim_t{512} << 20;
#endif
    const auto le16 = [](std::uint32_t v) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; };
    const auto gif = [&](std::uint32_t side) {
        std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0};
        for (int i = 0; i < 2; ++i) {
            const auto b = le16(side);
            out.insert(out.end(), b.begin(), b.end());
        }
        out.insert(out.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
        return out;
    };
    const auto bmp = [&](std::uint32_t side) {
        std::vector<std::uint8_t> out = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
        for (int i = 0; i < 2; ++i)
            out.insert(out.end(), {static_cast<std::uint8_t>(side), static_cast<std::uint8_t>(side >> 8), 0, 0});
        out.insert(out.end(), {1, 0, 24, 0});
        out.resize(70);
        return out;
    };
    const std::string too_large = "it is 65535 x 65535 pixels, and an HSI Raw picture holds at most 32767 on a side: "
                                  "scale it down first\n";
    const std::string too_many = "it is 20000 x 20000 pixels, more than the 16777216 (4096 x 4096) that pixraw "
                                 "converts: scale it down first\n";
    struct Case {
        std::vector<std::uint8_t> file;
        std::string message;
    };
    const Case cases[] = {
        {gif(65535), too_large}, {bmp(65535), too_large}, {gif(20000), too_many}, {bmp(20000), too_many},
        {gif(4096), "it is damaged ("}, {bmp(4096), "it is damaged ("},
    };
    for (const Case& c : cases) {
        fixture::write_file(at("huge.x"), c.file);
        const RunResult result = run_program(PIXRAW_PATH, {"huge.x", "out.raw"}, scratch_.work(), scratch_.root(), options);
        EXPECT_EQ(result.status, 3) << result.err;
        EXPECT_TRUE(result.err.starts_with("pixraw: huge.x: " + c.message)) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(at("out.raw")));
    }
}

// Cut short anywhere past its header, any of them is damaged; what is none of them, or a
// kind that the decoder does not read, is named so.
TEST_F(Formats, DamagedAndUnknownPicturesAreRefused)
{
    write_png(at("indexed.png"), indexed(4));
    magick(scratch_.work(), {"indexed.png", "-type", "Palette", "GIF:whole.gif"});
    magick(scratch_.work(), {"indexed.png", "-type", "Palette", "PCX:whole.pcx"});
    magick(scratch_.work(), {"indexed.png", "-type", "Palette", "-orient", "TopLeft", "-compress", "RLE", "TGA:whole.tga"});
    magick(scratch_.work(), {"indexed.png", "-type", "Palette", "-compress", "none", "BMP3:whole.bmp"});
    magick(scratch_.work(), {"indexed.png", "-quality", "90", "whole.jpg"});
    fixture::write_file(at("whole.qoi"), qoi_file(2, 1, {{1, 2, 3, 255}, {4, 5, 6, 255}}));
    fixture::write_file(at("whole.lbm"), iff_file(indexed(4), false));
    for (const char* name : {"whole.gif", "whole.pcx", "whole.tga", "whole.bmp", "whole.jpg", "whole.qoi", "whole.lbm"}) {
        const std::string whole = fixture::read_file(at(name));
        for (const std::size_t cut : {std::size_t{30}, whole.size() / 2, whole.size() - 2}) {
            fixture::write_file(at("cut"), {whole.begin(), whole.begin() + static_cast<long>(cut)});
            const RunResult result = pixraw({"cut", "out.raw"});
            EXPECT_EQ(result.status, 3) << name << " cut at " << cut;
            EXPECT_TRUE(result.err.starts_with("pixraw: cut: it is damaged (")) << name << ": " << result.err;
            EXPECT_TRUE(result.err.ends_with("): export it again\n")) << result.err;
        }
    }

    // The codes of this GIF make SDL2_image's own GIF decoder write past its stack; giflib
    // refuses them.
    const fs::path hostile = fs::path(FUZZ_CORPUS) / "gif" / "regression-sdl-lzw-4fe37141";
    const std::string bytes = fixture::read_file(hostile);
    fixture::write_file(at("codes.gif"), {bytes.begin() + 1, bytes.end()});
    RunResult result = pixraw({"codes.gif", "out.raw"});
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(result.err.starts_with("pixraw: codes.gif: it is damaged (")) << result.err;

    fixture::write_file(at("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    result = pixraw({"notes.txt", "out.raw"});
    EXPECT_EQ(result.err, "pixraw: notes.txt: it is not a picture pixraw reads: give a PNG, GIF, BMP, PCX, TGA, JPEG, "
                          "QOI or ILBM picture\n");
    std::string four_bit = fixture::read_file(at("whole.pcx"));
    four_bit[3] = 4;  // 4 bits in one plane
    fixture::write_file(at("four.pcx"), {four_bit.begin(), four_bit.end()});
    result = pixraw({"four.pcx", "out.raw"});
    EXPECT_EQ(result.err, "pixraw: four.pcx: it is a PCX of 4 bits in 1 plane, which pixraw does not read: save it "
                          "with 256 or 16 colours, or in truecolour\n");
    EXPECT_FALSE(fs::exists(at("out.raw")));
}

// A 1-bit PCX of `planes` planes, run-length coded a byte at a time, whose pixel (x, y) is index
// (x + y) modulo its colours, each of them a colour of its own in the header's palette.
std::vector<std::uint8_t> planar_pcx(int width, int height, int planes)
{
    const int line_bytes = (width + 15) / 16 * 2;  // rows are an even length
    std::vector<std::uint8_t> out(128);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    out[8] = static_cast<std::uint8_t>(width - 1);
    out[10] = static_cast<std::uint8_t>(height - 1);
    for (int i = 0; i < 48; ++i)
        out[static_cast<std::size_t>(16 + i)] = static_cast<std::uint8_t>(i * 5 + 7);
    out[65] = static_cast<std::uint8_t>(planes);
    out[66] = static_cast<std::uint8_t>(line_bytes);
    out[68] = 1;
    const int colours = 1 << planes;
    for (int y = 0; y < height; ++y)
        for (int plane = 0; plane < planes; ++plane)
            for (int i = 0; i < line_bytes; ++i) {
                unsigned byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = i * 8 + bit;
                    if (x < width && ((x + y) % colours >> plane & 1) != 0)
                        byte |= 0x80U >> bit;
                }
                out.insert(out.end(), {0xC1, static_cast<std::uint8_t>(byte)});
            }
    return out;
}

// Each pixel of a 1-bit PCX of 1 to 4 planes, the last partial byte of a row included.
TEST_F(Formats, PcxBitPlanesAreReadToTheRowsEnd)
{
    for (const int planes : {1, 2, 4}) {
        for (const int width : {8, 13, 16, 21}) {
            const std::string name = std::to_string(planes) + " planes, " + std::to_string(width) + " wide";
            fixture::write_file(at("planes.pcx"), planar_pcx(width, 3, planes));
            const Raw raw = converted("planes.pcx");
            ASSERT_EQ(raw.palette.size(), std::size_t{1} << planes) << name;
            std::vector<std::uint8_t> expected;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x)
                    expected.push_back(static_cast<std::uint8_t>((x + y) % (1 << planes)));
            EXPECT_EQ(raw.pixels, expected) << name;
        }
    }
}

void put32le(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (const int shift : {0, 8, 16, 24})
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// An uncompressed 8-bit BMP, 2 rows of `width` (4 bytes a row whatever it says), with its
// header's count of palette colours and the entries that are there before its pixels.
std::vector<std::uint8_t> bmp_file(std::int32_t width, std::uint32_t colours_counted, std::uint32_t entries)
{
    const std::uint32_t pixels_at = 14 + 40 + entries * 4;
    std::vector<std::uint8_t> out = {'B', 'M'};
    put32le(out, pixels_at + 8);
    put32le(out, 0);
    put32le(out, pixels_at);
    for (const std::uint32_t field : {40U, static_cast<std::uint32_t>(width), 2U})
        put32le(out, field);
    out.insert(out.end(), {1, 0, 8, 0});  // planes, bits a pixel
    for (const std::uint32_t field : {0U, 8U, 2835U, 2835U, colours_counted, 0U})
        put32le(out, field);
    for (std::uint32_t i = 0; i < entries; ++i)
        out.insert(out.end(), {static_cast<std::uint8_t>(i), 0x40, 0x80, 0});
    for (std::uint8_t i = 0; i < 8; ++i)
        out.push_back(i);
    return out;
}

// A file whose header is wrong, or whose data does not hold the picture it claims, is refused
// in one line of our words, never read into made-up pixels: a 64 x 64 QOI of one pixel and its
// end; a 97 x 61 JPEG whose frame header was raised to 4096 x 4096 (libjpeg only warns that its
// data ends); an 8-bit BMP whose header counts more colours than 256 (its palette has 200), or
// a width of -5, or whose pixels are cut short (SDL2_image: "Error reading from datastream");
// an ILBM whose BMHD chunk claims 0xFFFFFFF0 bytes, or whose BODY is cut short ("error reading
// BODY chunk").
TEST_F(Formats, WhatTheDataDoesNotHoldIsRefusedInOurWords)
{
    std::vector<std::uint8_t> qoi = {'q', 'o', 'i', 'f', 0, 0, 0, 64, 0, 0, 0, 64, 3, 0, 0xFE, 255, 0, 0};
    qoi.insert(qoi.end(), {0, 0, 0, 0, 0, 0, 0, 1});
    magick(scratch_.work(), {"-size", "97x61", "plasma:fractal", "-quality", "90", "photo.jpg"});
    std::string jpeg = fixture::read_file(at("photo.jpg"));
    const std::size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    jpeg.replace(frame + 5, 4, std::string("\x10\x00\x10\x00", 4));  // height, width: 4096
    std::vector<std::uint8_t> cut_bmp = bmp_file(4, 0, 256);
    cut_bmp.resize(cut_bmp.size() - 3);
    std::vector<std::uint8_t> header = {0, 16, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 10, 11, 1, 64, 0, 200};
    std::vector<std::uint8_t> form = {'I', 'L', 'B', 'M'};
    chunk(form, "BMHD", header);
    const std::size_t length_at = form.size() - 24;
    chunk(form, "CMAP", {0, 0, 0, 255, 255, 255});
    std::vector<std::uint8_t> short_body = form;
    short_body.insert(short_body.end(), {'B', 'O', 'D', 'Y', 0, 0, 0, 4, 0xAA, 0x55});  // one row of two
    for (int i = 0; i < 4; ++i)
        form[length_at + static_cast<std::size_t>(i)] = i < 3 ? 0xFF : 0xF0;
    chunk(form, "BODY", {0xAA, 0x55, 0xAA, 0x55});
    const auto iff = [](std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> out = {'F', 'O', 'R', 'M'};
        put32(out, static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    const std::string ends_early = "it is damaged (it ends before its last pixel): export it again";
    const auto too_many = [](const std::string& count) {
        return "it is damaged (its header gives " + count + " palette colours, more than the 256 that 8-bit pixels "
               "can use): export it again";
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::string reason;
    };
    const Case cases[] = {
        {"few.qoi", qoi, ends_early},
        {"raised.jpg", {jpeg.begin(), jpeg.end()}, ends_early},
        {"colours-300.bmp", bmp_file(4, 300, 200), too_many("300")},
        {"colours-max.bmp", bmp_file(4, 0x7FFFFFFF, 200), too_many("2147483647")},
        {"width.bmp", bmp_file(-5, 0, 256), "it is damaged (its width is -5 pixels, where a BMP's is 1 or more): export it again"},
        {"cut.bmp", cut_bmp, ends_early},
        {"header.lbm", iff(form), "it is damaged (its BMHD chunk says it is 4294967280 bytes long, and the file ends "
                                  "before that): export it again"},
        {"body.lbm", iff(short_body), ends_early},
    };
    for (const Case& c : cases) {
        fixture::write_file(at(c.name), c.file);
        const RunResult result = pixraw({c.name, "out.raw"});
        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_EQ(result.err, "pixraw: " + std::string(c.name) + ": " + c.reason + "\n");
        EXPECT_FALSE(fs::exists(at("out.raw"))) << c.name;
    }
}

// An 8-bit BMP whose palette has fewer entries than its indices reach keeps those it has; a
// pixel past them is refused, not given a colour read from the pixels.
TEST_F(Formats, ABmpPaletteIsReadNoFurtherThanItGoes)
{
    fixture::write_file(at("short.bmp"), bmp_file(4, 0, 200));
    const Raw raw = converted("short.bmp");
    EXPECT_EQ(raw.palette.size(), 200U);
    EXPECT_EQ(raw.pixels, (std::vector<std::uint8_t>{4, 5, 6, 7, 0, 1, 2, 3}));  // rows bottom first
    std::vector<std::uint8_t> past = bmp_file(4, 0, 200);
    past.back() = 201;
    fixture::write_file(at("past.bmp"), past);
    const RunResult result = pixraw({"past.bmp", "out.raw"});
    EXPECT_EQ(result.err, "pixraw: past.bmp: a pixel has colour index 201, past its palette of 200 colours: export it "
                          "again\n");
}

// A QOI of every kind of operation, a run ending the picture: each pixel as the operations
// make it, so that the count of its pixels takes each operation's length.
TEST_F(Formats, EveryQoiOperationIsCounted)
{
    const std::vector<std::uint8_t> qoi = {
        'q', 'o', 'i', 'f', 0, 0, 0, 8, 0, 0, 0, 1, 3, 0,
        0xFE, 10, 20, 30,          // RGB
        0x40 | 3 << 4 | 2 << 2 | 1,  // a difference: red +1, green 0, blue -1
        0x80 | 34, 0x88,           // luma: green +2, red and blue as green
        9,                         // the index of the first colour
        0xC3,                      // a run of 4
        0, 0, 0, 0, 0, 0, 0, 1};
    fixture::write_file(at("ops.qoi"), qoi);
    const Raw raw = converted("ops.qoi");
    const Colour first = {10, 20, 30};
    expect_colours(raw, {first, {11, 20, 29}, {13, 22, 31}, first, first, first, first, first}, "ops.qoi");
}

// JPEGs of the kinds that libjpeg does not read are named so, as other formats' kinds are: the
// frame header of an 8-bit one made to say 12-bit samples (baseline and progressive), or
// lossless coding.
TEST_F(Formats, JpegKindsThatAreNotReadAreNamed)
{
    magick(scratch_.work(), {"-size", "16x8", "plasma:fractal", "baseline.jpg"});
    magick(scratch_.work(), {"-size", "16x8", "plasma:fractal", "-interlace", "JPEG", "progressive.jpg"});
    const std::string twelve_bit = "it is a JPEG of 12-bit samples, which pixraw does not read: save it with 8-bit samples";
    struct Case {
        const char* from;
        char frame;        // its frame header's marker
        char marker;       // made into this marker
        char precision;    // with this many bits a sample
        std::string reason;
    };
    const Case cases[] = {
        {"baseline.jpg", '\xC0', '\xC1', 12, twelve_bit},
        {"progressive.jpg", '\xC2', '\xC2', 12, twelve_bit},
        {"baseline.jpg", '\xC0', '\xC3', 8,
         "it is a lossless JPEG, which pixraw does not read: save it as a baseline or progressive JPEG"},
    };
    for (const Case& c : cases) {
        std::string jpeg = fixture::read_file(at(c.from));
        const std::size_t frame = jpeg.find(std::string{'\xFF', c.frame});
        ASSERT_NE(frame, std::string::npos) << c.from;
        jpeg[frame + 1] = c.marker;
        jpeg[frame + 4] = c.precision;
        fixture::write_file(at("kind.jpg"), {jpeg.begin(), jpeg.end()});
        const RunResult result = pixraw({"kind.jpg", "out.raw"});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "pixraw: kind.jpg: " + c.reason + "\n");
    }
}

// Each kind of reading takes the first bytes that told its format and then the rest of the
// file: from a pipe, fed in pieces that end inside those first bytes, as from the file itself
// (a PNG streamed by libpng, a GIF, BMP or JPEG read into memory, an HSI Raw file refused).
TEST_F(Formats, APictureFromAPipeIsReadAsFromTheFile)
{
    write_png(at("indexed.png"), indexed(4));
    magick(scratch_.work(), {"indexed.png", "-type", "Palette", "GIF:indexed.gif"});
    magick(scratch_.work(), {"indexed.png", "-type", "Palette", "-compress", "none", "BMP3:indexed.bmp"});
    magick(scratch_.work(), {"indexed.png", "-quality", "90", "indexed.jpg"});
    fixture::write_file(at("indexed.raw"), fixture::raw_file(fixture::patterned(4, 2, 3)));
    const std::string not_a_picture =
        "it is not a picture pixraw reads: give a PNG, GIF, BMP, PCX, TGA, JPEG, QOI or ILBM picture";
    for (const char* name : {"indexed.png", "indexed.gif", "indexed.bmp", "indexed.jpg", "indexed.raw"}) {
        const RunResult from_file = pixraw({name, "file.raw"});
        const std::string text = fixture::read_file(at(name));
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        RunResult from_pipe;
        {
            Feed feed(at("pipe"));
            const Started started = start_program(PIXRAW_PATH, {"pipe", "pipe.raw"}, scratch_.work(), scratch_.root());
            const std::size_t cuts[] = {0, 3, 12, bytes.size()};
            for (std::size_t i = 0; i + 1 < std::size(cuts); ++i)
                feed.write(bytes, cuts[i], cuts[i + 1]);
            feed.close();
            from_pipe = finish_program(started, scratch_.root());
        }
        fs::remove(at("pipe"));
        EXPECT_EQ(from_pipe.status, from_file.status) << name;
        if (from_file.status == 0) {
            EXPECT_EQ(from_pipe.err, "") << name;
            EXPECT_EQ(fixture::read_file(at("pipe.raw")), fixture::read_file(at("file.raw"))) << name;
        } else {
            EXPECT_EQ(from_file.err, "pixraw: " + std::string(name) + ": " + not_a_picture + "\n");
            EXPECT_EQ(from_pipe.err, "pixraw: pipe: " + not_a_picture + "\n");
        }
    }
}

// An indexed GIF or BMP serves as a --palette file, kept in its order.
TEST_F(Formats, AnIndexedGifOrBmpIsAPalette)
{
    const Png image = indexed(4);
    write_png(at("indexed.png"), image);
    magick(scratch_.work(), {"indexed.png", "-type", "Palette", "GIF:palette.gif"});
    magick(scratch_.work(), {"indexed.png", "-type", "Palette", "-compress", "none", "BMP3:palette.bmp"});
    write_png(at("in.png"), rgb(2, 1, {image.palette[5], image.palette[9]}));
    for (const char* palette : {"palette.gif", "palette.bmp"}) {
        const Raw raw = converted("in.png", {"--palette", palette});
        EXPECT_EQ(raw.palette, image.palette) << palette;
        EXPECT_EQ(raw.pixels, (std::vector<std::uint8_t>{5, 9})) << palette;
    }
}

// SDL2 brings its display and sound libraries with it: a PNG's conversion does not load it,
// a GIF's and a JPEG's do; libjpeg is loaded for a JPEG (and by SDL2_image, which links it),
// as the dynamic loader reports.
TEST_F(Formats, LibrariesAreLoadedOnlyForAPictureThatNeedsThem)
{
    write_png(at("indexed.png"), indexed(2));
    magick(scratch_.work(), {"indexed.png", "GIF:indexed.gif"});
    magick(scratch_.work(), {"indexed.png", "indexed.jpg"});
    for (const char* name : {"indexed.png", "indexed.gif", "indexed.jpg"}) {
        const RunResult result = run_program(PIXRAW_PATH, {name, "out.raw"}, scratch_.work(), scratch_.root(),
                                             with_environment({"LANG=C", "LD_DEBUG=files"}));
        EXPECT_EQ(result.status, 0) << result.err;
        const bool png = std::string(name).ends_with(".png");
        EXPECT_EQ(result.err.find("libSDL2") != std::string::npos, !png) << name;
        EXPECT_EQ(result.err.find("libjpeg") != std::string::npos, !png) << name;
    }
}

}  // namespace
