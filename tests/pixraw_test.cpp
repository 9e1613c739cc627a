// pixraw from PNGs written here with libpng, then pixhdr on its output: the header's palette
// and pixels are the PNG's, and every refusal has its message, its status and no file.
#include "pixraw_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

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
    EXPECT_EQ(result.err, "pixraw: text.png: it is not a picture pixraw reads: give a PNG, GIF, BMP, PCX, TGA, JPEG, "
                          "QOI or ILBM picture\n");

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
        "pixraw: usage: pixraw [options] <picture> <output.raw> [<picture> <output.raw> ...]\n";
    const std::string too_long = std::string(256, 'a') + ".raw";  // past a file system's 255 bytes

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
        {{"in.png", too_long}, 4, "pixraw: cannot write " + too_long + ": File name too long\n"},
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


// ---------------------------------------------------------------- hostile pictures

// A PNG of the given size whose data stops after a few bytes: what a header may claim. With
// `text_claimed`, a text chunk first that says it holds that many bytes.
std::vector<std::uint8_t> claiming_png(std::uint32_t width, std::uint32_t height, std::uint32_t text_claimed = 0)
{
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto chunk = [&png](const char* type, std::vector<std::uint8_t> data) {
        const auto length = static_cast<std::uint32_t>(data.size());
        for (const int shift : {24, 16, 8, 0})
            png.push_back(static_cast<std::uint8_t>(length >> shift));
        data.insert(data.begin(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const auto crc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        for (const int shift : {24, 16, 8, 0})
            png.push_back(static_cast<std::uint8_t>(crc >> shift));
    };
    std::vector<std::uint8_t> header;
    for (const std::uint32_t side : {width, height})
        for (const int shift : {24, 16, 8, 0})
            header.push_back(static_cast<std::uint8_t>(side >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk("IHDR", header);
    if (text_claimed > 0) {
        for (const int shift : {24, 16, 8, 0})
            png.push_back(static_cast<std::uint8_t>(text_claimed >> shift));
        png.insert(png.end(), {'t', 'E', 'X', 't', 'a', 'b', 'c'});
        return png;
    }
    chunk("IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});  // one zero byte
    chunk("IEND", {});
    return png;
}

// Under a 512 MB address space: refused with one line and nothing written, whatever the
// header claims; memory goes to the rows that are there, not to the size claimed.
TEST_F(Pixraw, AClaimedSizeIsNotAllocatedBeforeItsRowsCome)
{
    RunOptions options;
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer reserves terabytes of address space for itself
    options.memory_limit = rlim_t{512} << 20;
#endif
    struct Case {
        std::uint32_t side;
        std::uint32_t text_claimed;
        const char* message;
    };
    const Case cases[] = {
        {32767, 0, "it is 32767 x 32767 pixels, more than the 16777216 (4096 x 4096) that pixraw converts: scale it "
                   "down first\n"},
        {4096, 0, "it is damaged ("},
        {4, 0x7FFFFFF0, "it is damaged ("},  // a text chunk of 2 GB, in 40 bytes
    };
    for (const auto& [side, text_claimed, message] : cases) {
        fixture::write_file(at("huge.png"), claiming_png(side, side, text_claimed));
        const RunResult result = run_program(PIXRAW_PATH, {"huge.png", "out.raw"}, scratch_.work(), scratch_.root(),
                                             options);
        EXPECT_EQ(result.status, 3) << side;
        EXPECT_TRUE(result.err.starts_with(std::string("pixraw: huge.png: ") + message)) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(at("out.raw")));
    }
}

TEST_F(Pixraw, AnIndexPastThePaletteIsRefused)
{
    Png image;
    image.colour_type = PNG_COLOR_TYPE_PALETTE;
    image.width = 2;
    image.palette = {{1, 2, 3}, {4, 5, 6}};
    image.samples = {0, 5};
    expect_refused(image, "a pixel has colour index 5, past its palette of 2 colours: export it again");
}

// A 16-bit alpha just below the maximum is not opaque: the picture is composited onto the
// background, which takes index 0, where an opaque one keeps its one colour.
TEST_F(Pixraw, SixteenBitAlphaBelowTheMaximumIsTransparency)
{
    for (const int alpha : {65535, 65534}) {
        Png image;
        image.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
        image.bit_depth = 16;
        image.samples = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, static_cast<std::uint8_t>(alpha >> 8),
                         static_cast<std::uint8_t>(alpha & 0xFF)};
        const Raw raw = convert(image);
        if (alpha == 65535) {
            EXPECT_EQ(raw.palette, (std::vector<Colour>{{255, 255, 255}}));
        } else {
            ASSERT_FALSE(raw.palette.empty());
            EXPECT_EQ(raw.palette[0], (Colour{0, 0, 0})) << "the background at index 0";
        }
    }
}

// A signal leaves every previous output as it was, and no temporary file: whether it comes
// while pixraw still reads its inputs or once it writes its outputs.
TEST_F(Pixraw, ASignalLeavesThePreviousOutput)
{
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM};

    // pixraw reads all its inputs before it opens an output: killed while it reads a large
    // picture from a pipe, it has not touched the output yet.
    Png image;
    image.colour_type = PNG_COLOR_TYPE_GRAY;
    image.width = 1000;
    image.height = 1000;
    image.samples.resize(1000 * 1000);
    for (std::size_t i = 0; i < image.samples.size(); ++i)
        image.samples[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    write_png(at("big.png"), image);
    const std::string text = fixture::read_file(at("big.png"));
    const std::vector<std::uint8_t> png(text.begin(), text.end());
    for (const int signal : signals) {
        fixture::write_file(at("out.raw"), {'o', 'l', 'd'});
        Feed feed(at("pipe.png"));
        const Started started = start_program(PIXRAW_PATH, {"pipe.png", "out.raw"}, scratch_.work(), scratch_.root());
        feed.write(png, 0, png.size() / 2);
        ::kill(started.pid, signal);
        feed.close();
        EXPECT_EQ(finish_program(started, scratch_.root()).status, 128 + signal) << strsignal(signal);
        EXPECT_EQ(fixture::read_file(at("out.raw")), "old") << strsignal(signal);
        EXPECT_TRUE(hidden_files(scratch_.work()).empty()) << strsignal(signal);
        fs::remove(at("pipe.png"));
    }

    // Killed once the first output's temporary file is written: that file must go. The second
    // output is a pipe, which pixraw writes directly: opening it waits for a reader that never
    // comes, with the first output's whole picture in its temporary file beside it.
    write_png(at("a.png"), rgb(3, 1, {{200, 0, 0}, {0, 90, 0}, {0, 0, 40}}));
    write_png(at("b.png"), rgb(1, 2, {{0, 90, 0}, {7, 7, 7}}));
    ASSERT_EQ(pixraw({"a.png", "whole.raw", "b.png", "b.raw"}).status, 0);
    const std::uintmax_t whole = fs::file_size(at("whole.raw"));
    ASSERT_EQ(::mkfifo(at("pipe.raw").c_str(), 0600), 0);
    const auto written_temporary = [&] {
        for (const std::string& name : hidden_files(scratch_.work())) {
            std::error_code error;
            if (name.starts_with(".pixhdr-") && fs::file_size(at(name), error) == whole)
                return true;
        }
        return false;
    };
    for (const int signal : signals) {
        fixture::write_file(at("a.raw"), {'o', 'l', 'd'});
        const Started started =
            start_program(PIXRAW_PATH, {"a.png", "a.raw", "b.png", "pipe.raw"}, scratch_.work(), scratch_.root());
        for (int wait = 0; wait < 500 && !written_temporary(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(written_temporary()) << strsignal(signal);
        ::kill(started.pid, signal);
        EXPECT_EQ(finish_program(started, scratch_.root()).status, 128 + signal) << strsignal(signal);
        EXPECT_EQ(fixture::read_file(at("a.raw")), "old") << strsignal(signal);
        EXPECT_EQ(hidden_files(scratch_.work()), std::vector<std::string>{}) << strsignal(signal);
        EXPECT_EQ(fs::status(at("pipe.raw")).type(), fs::file_type::fifo) << strsignal(signal);
        for (const std::string& name : hidden_files(scratch_.work()))
            fs::remove(at(name));  // so that the next signal is checked on its own
    }
}

// An interlaced picture's passes each bring pixels from all over it, yet a header that claims
// 4096 x 4096 pixels over a few bytes of data gets nothing set aside for the whole picture
// (64 MiB of RGBA): pixraw's peak memory, from wait4(2), stays within 8 MiB of what it takes
// for a claim of 1 x 1.
TEST_F(Pixraw, AnInterlacedClaimIsNotAllocatedBeforeItsRowsCome)
{
    const auto peak_kib = [this](std::uint32_t side) {
        std::vector<std::uint8_t> png = claiming_png(side, side);
        png[28] = 1;  // the header's interlace method: Adam7
        const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
        for (std::size_t i = 0; i < 4; ++i)
            png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        fixture::write_file(at("claim.png"), png);
        const Started started = start_program(PIXRAW_PATH, {"claim.png", "out.raw"}, scratch_.work(), scratch_.root());
        EXPECT_EQ(started.failure, "");
        const pid_t pid = started.pid;
        int status = 0;
        rusage usage{};
        EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << side;
        const std::string err = fixture::read_file(scratch_.root() / "stderr");
        EXPECT_TRUE(err.starts_with("pixraw: claim.png: it is damaged (")) << err;
        EXPECT_FALSE(fs::exists(at("out.raw")));
        return usage.ru_maxrss;  // KiB
    };
    const long one_pixel = peak_kib(1);
    const long claimed = peak_kib(4096);
    EXPECT_LT(claimed - one_pixel, 8 * 1024) << "peak " << claimed << " KiB for 4096 x 4096, " << one_pixel
                                             << " KiB for 1 x 1";
}

}  // namespace
