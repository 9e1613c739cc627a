// The kit's C API over the in-memory PC: clipping at every edge, keyed drawing, parts of
// pictures, packed pictures drawn as the unpacked ones are, rectangles and pixels, text, the
// palette both ways, the off-screen frame, the screen cleared, keys.
#include "memory_pc.h"
#include "pack.h"

#include <pixhdr/vga.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// The work area of the packed pictures, as their sources ask for it: the largest picture here.
extern "C" {
unsigned char pixhdr_unpack_area[400 * 260];  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables,cppcoreguidelines-avoid-c-arrays)
}

namespace {

struct TestPicture {
    std::vector<unsigned char> palette;
    std::vector<unsigned char> pixels;
    pixhdr_picture picture{};

    TestPicture(int width, int height)
        : palette(9, 7), pixels(static_cast<std::size_t>(width * height))
    {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(1 + i % 200);  // never the background's 0
        picture = {width, height, 3, palette.data(), pixels.data(), nullptr, 0};
    }

    // Its runs of opaque pixels, index 0 see-through, as pixhdr-source lays them out: each
    // row's start and one more, then (first column, length) pairs.
    std::vector<std::uint16_t> runs;
    void add_runs()
    {
        std::vector<std::uint16_t> pairs;
        runs.clear();
        for (int r = 0; r < picture.height; ++r) {
            runs.push_back(static_cast<std::uint16_t>(pairs.size()));
            for (int c = 0; c < picture.width;) {
                if (pixels[static_cast<std::size_t>(r * picture.width + c)] == 0) {
                    ++c;
                    continue;
                }
                const int first = c;
                while (c < picture.width && pixels[static_cast<std::size_t>(r * picture.width + c)] != 0)
                    ++c;
                pairs.push_back(static_cast<std::uint16_t>(first));
                pairs.push_back(static_cast<std::uint16_t>(c - first));
            }
        }
        runs.push_back(static_cast<std::uint16_t>(pairs.size()));
        for (std::uint16_t& start : runs)
            start = static_cast<std::uint16_t>(start + picture.height + 1);
        runs.insert(runs.end(), pairs.begin(), pairs.end());
        picture.runs = runs.data();
    }

    // Its pixels as they are now, stored packed as pixhdr-source stores them.
    std::vector<std::uint8_t> packed;
    void pack()
    {
        packed = packer::pack(pixels, static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height));
        picture.pixel_place = packed.data();
        picture.packed_bytes = packed.size();
    }
};

// The screen as it must be: `background` where the picture is not, and each picture pixel
// that falls on the screen at its place, unless it is `key`.
std::vector<std::uint8_t> expected_screen(const TestPicture& p, int x, int y, int background, int key = -1)
{
    std::vector<std::uint8_t> screen(320 * 200, static_cast<std::uint8_t>(background));
    for (int r = 0; r < p.picture.height; ++r)
        for (int c = 0; c < p.picture.width; ++c) {
            const int sx = x + c;
            const int sy = y + r;
            const unsigned char value = p.pixels[static_cast<std::size_t>(r * p.picture.width + c)];
            if (sx >= 0 && sx < 320 && sy >= 0 && sy < 200 && value != key)
                screen[static_cast<std::size_t>(sy * 320 + sx)] = value;
        }
    return screen;
}

std::vector<std::uint8_t> shown()
{
    const auto display = memory_pc::machine().display();
    return {display.begin(), display.end()};
}

class VgaKit : public testing::Test {
protected:
    void SetUp() override { memory_pc::reset(); }
};

TEST_F(VgaKit, DrawingIsClippedAtEveryEdge)
{
    struct Case {
        int width, height, x, y;
    };
    const Case cases[] = {
        {5, 4, 10, 20},     // inside
        {5, 4, -2, 20},     // past the left edge
        {5, 4, 317, 20},    // past the right edge
        {5, 4, 10, -3},     // past the top
        {5, 4, 10, 198},    // past the bottom
        {5, 4, -4, -3},     // each corner, one pixel left
        {5, 4, 319, -3},
        {5, 4, -4, 199},
        {5, 4, 319, 199},
        {5, 4, -5, 20},     // just off each side: nothing
        {5, 4, 320, 20},
        {5, 4, 10, -4},
        {5, 4, 10, 200},
        {5, 4, -100000, 100000},
        {1, 1, 0, 0},       // one pixel in each corner
        {1, 1, 319, 199},
        {400, 260, -40, -30},  // larger than the screen, its middle
        {321, 1, -1, 100},     // one row wider than the screen
        {320, 200, 0, 0},      // as wide as the screen: its rows end to end, whole or cut
        {320, 200, 0, -50},
        {320, 7, 0, 197},
        {320, 200, 1, 0},
        {320, 200, 0, 200},
    };
    for (const bool packed : {false, true})
        for (const Case& c : cases) {
            memory_pc::reset();
            TestPicture p(c.width, c.height);
            if (packed)
                p.pack();
            vga_open();
            vga_draw(&p.picture, c.x, c.y);
            EXPECT_EQ(shown(), expected_screen(p, c.x, c.y, 0))
                << c.width << " x " << c.height << " at " << c.x << ", " << c.y << (packed ? ", packed" : "");
            EXPECT_EQ(memory_pc::stores_outside_display(), 0);
        }
}

TEST_F(VgaKit, KeyedPixelsLeaveWhatIsBehind)
{
    TestPicture p(6, 3);
    p.pixels[0] = 0;  // see-through pixels, as pixraw --transparent gives them
    p.pixels[7] = 0;
    p.pixels[17] = 0;
    for (const int way : {0, 1, 2}) {  // unpacked, with runs, packed with runs
        const bool runs = way > 0;
        if (way == 1)
            p.add_runs();
        if (way == 2)
            p.pack();
        for (const auto& [x, y] : {std::pair{30, 40}, {-3, 198}, {317, -1}}) {
            memory_pc::reset();
            vga_open();
            vga_clear(9);
            vga_draw_keyed(&p.picture, x, y, 0);
            EXPECT_EQ(shown(), expected_screen(p, x, y, 9, 0)) << x << ", " << y << (runs ? ", by runs" : "")
                                                                << (way == 2 ? ", packed" : "");
        }
        memory_pc::reset();
        vga_open();
        vga_clear(9);
        vga_draw_keyed(&p.picture, 0, 0, 5);  // another key: its pixels, and only they, are left out
        EXPECT_EQ(shown(), expected_screen(p, 0, 0, 9, 5)) << (runs ? "by runs" : "") << (way == 2 ? ", packed" : "");
    }
}

// Keyed by index 0, a picture with runs is drawn by them alone; by another key pixel by
// pixel as ever. Runs that leave out opaque pixels show which way was taken.
TEST_F(VgaKit, KeyZeroDrawsByThePicturesRuns)
{
    TestPicture p(4, 2);  // pixels 1 to 8: none is 0
    p.runs = {3, 5, 9, /**/ 1, 2, /**/ 0, 1, 3, 1};  // row 0: columns 1 and 2; row 1: 0 and 3
    p.picture.runs = p.runs.data();
    vga_open();
    vga_clear(9);
    vga_draw_keyed(&p.picture, 10, 10, 0);
    vga_draw_keyed(&p.picture, 10, 20, 5);
    const auto display = memory_pc::machine().display();
    const auto row = [&](int x, int y) {
        return std::vector<int>(display.begin() + y * 320 + x, display.begin() + y * 320 + x + 4);
    };
    EXPECT_EQ(row(10, 10), (std::vector<int>{9, 2, 3, 9}));
    EXPECT_EQ(row(10, 11), (std::vector<int>{5, 9, 9, 8}));
    EXPECT_EQ(row(10, 20), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(row(10, 21), (std::vector<int>{9, 6, 7, 8}));

    // Many runs to a row, read a batch at a time, cut at the screen's left edge.
    TestPicture striped(101, 1);
    for (std::size_t i = 0; i < striped.pixels.size(); i += 2)
        striped.pixels[i] = 0;
    striped.add_runs();
    memory_pc::reset();
    vga_open();
    vga_clear(9);
    vga_draw_keyed(&striped.picture, -7, 50, 0);
    EXPECT_EQ(shown(), expected_screen(striped, -7, 50, 9, 0));

    // More rows than the starts read at a time, cut at the top.
    TestPicture tall(3, 150);
    for (std::size_t i = 0; i < tall.pixels.size(); i += 4)
        tall.pixels[i] = 0;
    tall.add_runs();
    memory_pc::reset();
    vga_open();
    vga_clear(9);
    vga_draw_keyed(&tall.picture, 5, -20, 0);
    EXPECT_EQ(shown(), expected_screen(tall, 5, -20, 9, 0));
}

TEST_F(VgaKit, ThePaletteGoesIntoTheRegistersAskedForAndNoFurther)
{
    std::vector<unsigned char> dac(300 * 3);
    for (std::size_t i = 0; i < dac.size(); ++i)
        dac[i] = static_cast<unsigned char>(i % 64);
    vga_open();
    vga_set_palette(250, 300, dac.data());  // registers 250 to 255 only
    vga_set_palette(-1, 5, dac.data());     // refused: nothing loaded
    vga_set_palette(3, 0, dac.data());
    const auto& registers = memory_pc::machine().dac();
    EXPECT_EQ(registers[250], (emulated_pc::DacRegister{0, 1, 2}));
    EXPECT_EQ(registers[255], (emulated_pc::DacRegister{15, 16, 17}));
    EXPECT_EQ(registers[0], emulated_pc::default_register(0));
    EXPECT_EQ(registers[3], emulated_pc::default_register(3));
    const std::vector<std::string> calls = {"set_video_mode 0x13", "load_dac_block 250 6"};
    EXPECT_EQ(memory_pc::calls(), calls);
}

TEST_F(VgaKit, OpenCloseClearKeysAndTime)
{
    vga_open();
    vga_clear(200);
    EXPECT_EQ(shown(), std::vector<std::uint8_t>(64000, 200));
    memory_pc::keys_arrive_after_polls(2, {0x00, 0x4B, 'a'});  // Left arrow, then 'a'
    EXPECT_EQ(vga_key_waiting(), 0);
    EXPECT_EQ(vga_read_key(), 0x00);
    EXPECT_EQ(vga_read_key(), 0x4B);
    EXPECT_NE(vga_key_waiting(), 0);
    EXPECT_EQ(vga_read_key(), 'a');
    vga_wait_retrace();
    const uint32_t before = vga_ticks();
    EXPECT_EQ(vga_ticks(), before + 1);
    vga_close();
    EXPECT_EQ(memory_pc::machine().video_mode(), 0x03);
    EXPECT_EQ(memory_pc::calls().back(), "set_video_mode 0x03");
}

// The screen as it must be after vga_draw_part(_keyed): each pixel of the rectangle that lies
// both in the picture and on the screen, unless it is `key`.
std::vector<std::uint8_t> expected_part(const TestPicture& p, int from_x, int from_y, int width, int height, int x,
                                        int y, int background, int key)
{
    std::vector<std::uint8_t> screen(320 * 200, static_cast<std::uint8_t>(background));
    for (long long sy = 0; sy < 200; ++sy)
        for (long long sx = 0; sx < 320; ++sx) {
            const long long i = sx - x;
            const long long j = sy - y;
            const long long px = from_x + i;
            const long long py = from_y + j;
            if (i < 0 || i >= width || j < 0 || j >= height || px < 0 || px >= p.picture.width || py < 0 ||
                py >= p.picture.height)
                continue;
            const unsigned char value = p.pixels[static_cast<std::size_t>(py * p.picture.width + px)];
            if (value != key)
                screen[static_cast<std::size_t>(sy * 320 + sx)] = value;
        }
    return screen;
}

TEST_F(VgaKit, PartsOfAPictureAreClippedToThePictureAndTheScreen)
{
    struct Case {
        int from_x, from_y, width, height, x, y;
    };
    // A 40 x 30 picture: a tile, and rectangles reaching past each of its edges and the
    // screen's, at the corners too.
    const Case cases[] = {
        {8, 4, 16, 16, 100, 50},     // a tile inside both
        {-5, 0, 16, 16, 100, 50},    // starts left of the picture: its first 5 columns skipped
        {30, 0, 16, 16, 100, 50},    // runs past the picture's right edge
        {0, -7, 16, 16, 100, 50},    // above the picture
        {0, 25, 16, 16, 100, 50},    // below it
        {-3, -3, 50, 40, 0, 0},      // larger than the picture on every side
        {0, 0, 40, 30, -10, -10},    // the screen's top-left corner
        {0, 0, 40, 30, 300, -10},    // top-right
        {0, 0, 40, 30, -10, 190},    // bottom-left
        {0, 0, 40, 30, 300, 190},    // bottom-right
        {10, 10, 40, 30, 319, 199},  // one pixel on the screen, past the picture's corner too
        {0, 0, 40, 30, 320, 0},      // just off the screen
        {40, 0, 5, 5, 0, 0},         // just off the picture
        {0, 30, 5, 5, 0, 0},
        {0, 0, 0, 10, 0, 0},         // empty rectangles
        {0, 0, 10, -1, 0, 0},
        {INT_MAX, 0, INT_MAX, 10, 0, 0},   // no position overflows
        {INT_MIN, 0, INT_MAX, 10, INT_MAX, 0},
        {0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {-100, 0, INT_MAX, 30, -100, 0},  // the whole picture through a huge window
    };
    TestPicture p(40, 30);
    p.pixels[0] = 0;  // see-through pixels at the corners and inside
    p.pixels[39] = 0;
    p.pixels[40 * 15 + 20] = 0;
    p.pixels[40 * 30 - 1] = 0;
    for (int i = 0; i < 40; ++i)
        p.pixels[static_cast<std::size_t>(40 * 20 + i)] = 0;  // a row with no runs at all
    for (const int way : {0, 1, 2, 3}) {  // unpacked, with runs, packed, packed with runs
        const bool runs = way % 2 == 1;
        if (way == 1)
            p.add_runs();
        if (way == 2) {
            p.pack();
            p.picture.runs = nullptr;
        }
        if (way == 3)
            p.picture.runs = p.runs.data();
        for (const Case& c : cases)
            for (const int key : {-1, 0}) {
                memory_pc::reset();
                vga_open();
                vga_clear(201);
                if (key < 0)
                    vga_draw_part(&p.picture, c.from_x, c.from_y, c.width, c.height, c.x, c.y);
                else
                    vga_draw_part_keyed(&p.picture, c.from_x, c.from_y, c.width, c.height, c.x, c.y, key);
                EXPECT_EQ(shown(), expected_part(p, c.from_x, c.from_y, c.width, c.height, c.x, c.y, 201, key))
                    << "from " << c.from_x << ", " << c.from_y << ", " << c.width << " x " << c.height << " to "
                    << c.x << ", " << c.y << (key < 0 ? "" : ", keyed") << (runs ? ", with runs" : "")
                    << (way >= 2 ? ", packed" : "");
                EXPECT_EQ(memory_pc::stores_outside_display(), 0);
            }
    }
}

// The unpackings into the work area that the calls logged, with the bytes each wanted.
std::vector<std::string> work_unpackings()
{
    std::vector<std::string> found;
    for (const std::string& call : memory_pc::calls())
        if (call.starts_with("unpack_into_work"))
            found.push_back(call);
    return found;
}

// A packed picture as wide as the screen, drawn from its first row at x = 0 and not keyed, is
// unpacked straight into the screen or the frame, down to its last row shown; any other draw
// goes through the work area, which keeps a picture unpacked until another is.
TEST_F(VgaKit, PackedPicturesGoStraightIntoTheTargetWhereTheirRowsLieEndToEnd)
{
    struct Case {
        int width, height, from_y, x, y, key;
        std::vector<std::string> unpackings;
    };
    const Case cases[] = {
        {320, 200, 0, 0, 0, -1, {}},                                 // the whole screen
        {320, 200, 0, 0, 150, -1, {}},                               // cut at the bottom
        {320, 10, 0, 0, 195, -1, {}},
        {320, 200, 0, 0, -1, -1, {"unpack_into_work 64000"}},        // cut at the top
        {320, 200, 50, 0, 0, -1, {"unpack_into_work 64000"}},        // a part from row 50
        {320, 200, 0, 1, 100, -1, {"unpack_into_work 32000"}},       // at an x offset
        {320, 200, 0, 0, 0, 7, {"unpack_into_work 64000"}},          // keyed
        {319, 20, 0, 0, 0, -1, {"unpack_into_work 6380"}},           // narrower than the screen
    };
    for (const bool frame : {false, true})
        for (const Case& c : cases) {
            memory_pc::reset();
            TestPicture p(c.width, c.height);
            for (std::size_t i = 0; i < p.pixels.size(); i += 13)
                p.pixels[i] = 7;
            p.pack();
            vga_open();
            vga_clear(201);
            if (frame)
                vga_double_buffer(1);
            if (c.key < 0)
                vga_draw_part(&p.picture, 0, c.from_y, c.width, c.height, c.x, c.y);
            else
                vga_draw_part_keyed(&p.picture, 0, c.from_y, c.width, c.height, c.x, c.y, c.key);
            if (frame)
                vga_present();
            EXPECT_EQ(shown(), expected_part(p, 0, c.from_y, c.width, c.height, c.x, c.y, 201, c.key))
                << c.width << " x " << c.height << " from row " << c.from_y << " at " << c.x << ", " << c.y
                << (frame ? ", into the frame" : "");
            EXPECT_EQ(work_unpackings(), c.unpackings) << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
            EXPECT_EQ(memory_pc::stores_outside_display(), 0);
        }

    // Drawn again, lower rows too, or after another picture.
    memory_pc::reset();
    TestPicture sprite(16, 16);
    TestPicture other(8, 8);
    sprite.pack();
    other.pack();
    vga_open();
    vga_draw(&sprite.picture, 10, -8);
    vga_draw(&sprite.picture, 30, 0);
    vga_draw_part(&sprite.picture, 0, 0, 16, 4, 50, 0);
    vga_draw(&other.picture, 0, 100);
    vga_draw(&sprite.picture, 70, 0);
    const std::vector<std::string> unpackings = {"unpack_into_work 256", "unpack_into_work 64", "unpack_into_work 256"};
    EXPECT_EQ(work_unpackings(), unpackings);
}

// Whatever the packed bytes are, nothing outside the target is written: straight into the
// screen the rows unpacked before the damage stay; through the work area nothing is drawn.
TEST_F(VgaKit, DamagedPackedPicturesStopTheDraw)
{
    TestPicture p(320, 200);
    p.pack();
    const std::vector<std::uint8_t> sound = p.packed;
    // The first match's offset: after the block's first token (at byte 6), its literals' count
    // and its literals.
    std::size_t offset_at = 6;
    const std::size_t token = sound[offset_at++];
    std::size_t literals = token >> 4;
    for (std::uint8_t more = 255; literals >= 15 && more == 255; literals += more)
        more = sound[offset_at++];
    offset_at += literals;
    struct Damage {
        const char* what;
        std::size_t keep;       // the packed bytes kept, the rest cut off
        std::size_t at;         // a byte set to `value` (past the end: none)
        std::uint8_t value;
    };
    const Damage damages[] = {
        {"cut short", sound.size() / 2, SIZE_MAX, 0},
        {"no block at all", 6, SIZE_MAX, 0},
        {"a token's literals past the end", sound.size(), 6, 0xF0},
        {"a match before the start", sound.size(), offset_at + 1, 0xFF},
    };
    for (const Damage& d : damages)
        for (const int x : {0, 5}) {
            memory_pc::reset();
            p.packed.assign(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(d.keep));
            if (d.at < p.packed.size())
                p.packed[d.at] = d.value;
            p.picture.pixel_place = p.packed.data();
            p.picture.packed_bytes = p.packed.size();
            vga_open();
            vga_clear(201);
            vga_draw(&p.picture, x, 0);
            EXPECT_EQ(memory_pc::stores_outside_display(), 0) << d.what;
            const std::vector<std::uint8_t> screen = shown();
            const std::vector<std::uint8_t> whole = expected_screen(p, x, 0, 201);
            if (x != 0) {
                EXPECT_EQ(screen, std::vector<std::uint8_t>(64000, 201)) << d.what << ", through the work area";
                continue;
            }
            // The picture's own bytes, then the background: what was unpacked before the damage.
            const auto first_left = std::ranges::mismatch(screen, whole).in1 - screen.begin();
            EXPECT_TRUE(std::all_of(screen.begin() + first_left, screen.end(),
                                    [](std::uint8_t b) { return b == 201; }) ||
                        first_left == 64000)
                << d.what << ": unpacked up to byte " << first_left;
        }
}

TEST_F(VgaKit, RectanglesAndPixelsAreClippedAtEveryEdge)
{
    struct Case {
        int x, y, width, height;
    };
    const Case cases[] = {
        {10, 20, 5, 3},        {-2, 20, 5, 3},   {317, 20, 5, 3}, {10, -2, 5, 3},
        {10, 198, 5, 3},       {-2, -2, 5, 3},   {318, -2, 5, 3}, {-2, 198, 5, 3},
        {318, 198, 5, 3},      {-5, 20, 5, 3},   {320, 20, 5, 3}, {10, 200, 5, 3},
        {0, 0, 320, 200},      {-1, -1, 322, 202}, {5, 5, 0, 3},  {5, 5, 3, -4},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, 0, INT_MAX, 1},
    };
    for (const Case& c : cases) {
        memory_pc::reset();
        vga_open();
        vga_fill(c.x, c.y, c.width, c.height, 77);
        std::vector<std::uint8_t> expected(320 * 200, 0);
        for (long long sy = 0; sy < 200; ++sy)
            for (long long sx = 0; sx < 320; ++sx)
                if (sx >= c.x && sx < static_cast<long long>(c.x) + c.width && sy >= c.y &&
                    sy < static_cast<long long>(c.y) + c.height)
                    expected[static_cast<std::size_t>(sy * 320 + sx)] = 77;
        EXPECT_EQ(shown(), expected) << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
    }
    // A pixel: each corner, and just off each edge.
    memory_pc::reset();
    vga_open();
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 199}, {319, 199}, {-1, 5}, {320, 5}, {5, -1}, {5, 200},
                               {INT_MIN, INT_MAX}})
        vga_pixel(x, y, 9);
    std::vector<std::uint8_t> expected(320 * 200, 0);
    for (const std::size_t at : {std::size_t{0}, std::size_t{319}, std::size_t{199 * 320}, std::size_t{199 * 320 + 319}})
        expected[at] = 9;
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(memory_pc::stores_outside_display(), 0);
}

TEST_F(VgaKit, ThePaletteReadsBackAsTheDacHoldsIt)
{
    const unsigned char loaded[] = {1, 2, 3, 63, 62, 61, 0xFF, 0x40, 0x3F};  // the DAC keeps 6 bits
    vga_open();
    vga_set_palette(254, 3, loaded);  // 254 and 255 only
    unsigned char read[12];
    std::fill(std::begin(read), std::end(read), 0xAA);
    vga_get_palette(253, 4, read);  // 253 to 255: the last triple is left as it was
    const emulated_pc::DacRegister before = emulated_pc::default_register(253);
    const unsigned char expected[12] = {before.red, before.green, before.blue, 1, 2, 3, 63, 62, 61, 0xAA, 0xAA, 0xAA};
    EXPECT_TRUE(std::equal(std::begin(read), std::end(read), std::begin(expected)));
    vga_get_palette(256, 1, read);  // refused, as vga_set_palette refuses it
    vga_get_palette(0, 0, read);
    vga_get_palette(0, 1, nullptr);
    EXPECT_EQ(memory_pc::calls().back(), "read_dac_block 253 3");
}

// The bitmap of an 8 x 8 cell of the screen at (x, y): a byte a row, bit 7 leftmost; a bit is
// set where the pixel is not `background`.
std::vector<unsigned> cell(int x, int y, int background)
{
    const auto display = memory_pc::machine().display();
    std::vector<unsigned> rows;
    for (int r = 0; r < 8; ++r) {
        unsigned bits = 0;
        for (int c = 0; c < 8; ++c)
            if (display[static_cast<std::size_t>((y + r) * 320 + x + c)] != background)
                bits |= 0x80U >> c;
        rows.push_back(bits);
    }
    return rows;
}

TEST_F(VgaKit, TextIsCodePage437InTheVgaFontOverWhatIsBehind)
{
    vga_open();
    vga_clear(3);
    vga_draw_text(100, 50, 15, "A\n\x10\x1A");  // '\n' is a glyph, not a new line
    // The VGA's A, in the font's own rows.
    EXPECT_EQ(cell(100, 50, 3), (std::vector<unsigned>{0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}));
    EXPECT_EQ(cell(108, 50, 3), (std::vector<unsigned>{0xFF, 0xC3, 0x99, 0xBD, 0xBD, 0x99, 0xC3, 0xFF}));
    EXPECT_NE(cell(116, 50, 3), cell(124, 50, 3));  // the triangle, not the arrow beside it
    const auto display = memory_pc::machine().display();
    EXPECT_EQ(display[50 * 320 + 100], 3);    // between the strokes: what was there
    EXPECT_EQ(display[50 * 320 + 102], 15);   // a stroke
    EXPECT_EQ(display[58 * 320 + 100], 3);    // nothing below the line
    EXPECT_EQ(display[50 * 320 + 132], 3);    // nor after its last character

    // Every character but the blank ones has a glyph.
    for (int c = 1; c < 256; ++c) {
        if (c == ' ' || c == 0xFF)
            continue;
        memory_pc::reset();
        vga_open();
        const char text[2] = {static_cast<char>(c), '\0'};
        vga_draw_text(0, 0, 1, text);
        EXPECT_NE(cell(0, 0, 0), std::vector<unsigned>(8, 0)) << "character " << c;
    }
}

TEST_F(VgaKit, TextIsClippedAtEveryEdge)
{
    for (const auto& [x, y] : {std::pair{-3, -2}, {316, 197}, {-8, 0}, {320, 0}, {0, -8}, {0, 200}}) {
        memory_pc::reset();
        vga_open();
        vga_draw_text(x, y, 15, "AA");
        // The same text drawn whole on a larger canvas, then cut to the screen.
        std::vector<std::uint8_t> expected(320 * 200, 0);
        const std::vector<unsigned> a = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 16; ++c) {
                const int sx = x + c;
                const int sy = y + r;
                if ((a[static_cast<std::size_t>(r)] & (0x80U >> (c % 8))) != 0 && sx >= 0 && sx < 320 && sy >= 0 &&
                    sy < 200)
                    expected[static_cast<std::size_t>(sy * 320 + sx)] = 15;
            }
        EXPECT_EQ(shown(), expected) << x << ", " << y;
        EXPECT_EQ(memory_pc::stores_outside_display(), 0);
    }
    vga_draw_text(0, 0, 15, nullptr);  // nothing, and no crash
}

// Where the display memory was written: every run of stores in the log must come right after
// a show_frame, which must come right after the wait for the retrace.
void expect_display_written_only_when_shown(const std::vector<std::string>& calls, std::size_t from)
{
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (!calls[i].starts_with("store "))
            continue;
        ASSERT_GE(i, from + 2) << calls[i];
        EXPECT_TRUE(calls[i - 1].starts_with("show_frame ")) << calls[i - 1] << " before " << calls[i];
        EXPECT_EQ(calls[i - 2], "wait_retrace") << "before " << calls[i - 1];
    }
}

TEST_F(VgaKit, WithTheFrameOnDisplayMemoryIsWrittenOnlyWhenTheFrameIsShown)
{
    const TestPicture p(40, 30);
    const unsigned char palette[] = {10, 20, 30};
    vga_open();
    vga_fill(0, 0, 320, 200, 4);  // the screen before: the frame starts as a copy of it
    vga_double_buffer(1);
    const std::size_t from = memory_pc::calls().size();
    std::vector<std::uint8_t> expected = shown();
    for (int frame = 0; frame < 3; ++frame) {
        vga_draw_part(&p.picture, 5, 5, 20, 20, 30 + frame, 40);
        vga_draw_keyed(&p.picture, -10, 190, 0);
        vga_fill(100, 100, 10, 10, 8);
        vga_pixel(319, 0, 2);
        vga_draw_text(4, 4, 15, "SCORE 120");
        vga_set_palette(1, 1, palette);  // at once, as without the frame
        EXPECT_EQ(shown(), expected) << "frame " << frame << " shown before its present";
        EXPECT_EQ(memory_pc::machine().dac()[1], (emulated_pc::DacRegister{10, 20, 30}));
        vga_present();
        expected = {memory_pc::frame().begin(), memory_pc::frame().end()};
        EXPECT_EQ(shown(), expected) << "frame " << frame;
    }
    vga_present();  // nothing changed: only the wait
    EXPECT_EQ(memory_pc::calls().back(), "wait_retrace");
    expect_display_written_only_when_shown(memory_pc::calls(), from);

    // Off: drawing goes to the screen again, and what the frame held is not shown.
    vga_fill(0, 0, 10, 10, 99);
    vga_double_buffer(0);
    vga_present();
    EXPECT_EQ(shown(), expected);
    vga_pixel(0, 0, 5);
    EXPECT_EQ(memory_pc::machine().display()[0], 5);
}

TEST_F(VgaKit, PresentShowsTheRowsThatChanged)
{
    vga_open();
    vga_double_buffer(1);
    vga_double_buffer(1);  // already on: the frame is kept as it is
    vga_pixel(3, 10, 1);
    vga_fill(0, 150, 5, 2, 1);  // rows 10 to 151
    vga_present();
    EXPECT_NE(std::ranges::find(memory_pc::calls(), "show_frame 3200 45440"), memory_pc::calls().end());
    vga_clear(6);
    vga_present();
    EXPECT_EQ(memory_pc::calls().back(), "store x64000");
    EXPECT_EQ(shown(), std::vector<std::uint8_t>(64000, 6));
    vga_close();  // the frame is off after vga_close and vga_open
    vga_open();
    vga_pixel(0, 0, 7);
    EXPECT_EQ(memory_pc::machine().display()[0], 7);
}

TEST_F(VgaKit, HeldKeysTimeAndQuitComeFromThePc)
{
    vga_open();
    memory_pc::machine().set_key_held(VGA_KEY_RIGHT, true);
    memory_pc::machine().set_key_held(VGA_KEY_UP, true);  // two keys at once
    EXPECT_NE(vga_key_down(VGA_KEY_RIGHT), 0);
    EXPECT_NE(vga_key_down(VGA_KEY_UP), 0);
    EXPECT_EQ(vga_key_down(VGA_KEY_LEFT), 0);
    memory_pc::machine().set_key_held(VGA_KEY_RIGHT, false);
    EXPECT_EQ(vga_key_down(VGA_KEY_RIGHT), 0);
    for (const int outside : {0, -1, 128, 0x148, INT_MAX})  // no key: not a scan code's low bits
        EXPECT_EQ(vga_key_down(outside), 0) << outside;
    memory_pc::set_milliseconds(0xFFFFFFF0U);
    EXPECT_EQ(vga_milliseconds(), 0xFFFFFFF0U);
    EXPECT_EQ(vga_quit_requested(), 0);
    memory_pc::request_quit();
    EXPECT_NE(vga_quit_requested(), 0);
}

}  // namespace
