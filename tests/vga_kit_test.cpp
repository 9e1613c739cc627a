// The kit's C API over the in-memory PC: clipping at every edge, keyed drawing, the palette,
// the screen cleared, keys.
#include "memory_pc.h"

#include <pixhdr/vga.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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
        picture = {width, height, 3, palette.data(), pixels.data()};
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
    };
    for (const Case& c : cases) {
        memory_pc::reset();
        const TestPicture p(c.width, c.height);
        vga_open();
        vga_draw(&p.picture, c.x, c.y);
        EXPECT_EQ(shown(), expected_screen(p, c.x, c.y, 0))
            << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
        EXPECT_EQ(memory_pc::stores_outside_display(), 0);
    }
}

TEST_F(VgaKit, KeyedPixelsLeaveWhatIsBehind)
{
    TestPicture p(6, 3);
    p.pixels[0] = 0;  // see-through pixels, as pixraw --transparent gives them
    p.pixels[7] = 0;
    p.pixels[17] = 0;
    for (const auto& [x, y] : {std::pair{30, 40}, {-3, 198}, {317, -1}}) {
        memory_pc::reset();
        vga_open();
        vga_clear(9);
        vga_draw_keyed(&p.picture, x, y, 0);
        EXPECT_EQ(shown(), expected_screen(p, x, y, 9, 0)) << x << ", " << y;
    }
    memory_pc::reset();
    vga_open();
    vga_clear(9);
    vga_draw_keyed(&p.picture, 0, 0, 5);  // another key: its pixels, and only they, are left out
    EXPECT_EQ(shown(), expected_screen(p, 0, 0, 9, 5));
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
    const unsigned long before = vga_ticks();
    EXPECT_EQ(vga_ticks(), before + 1);
    vga_close();
    EXPECT_EQ(memory_pc::machine().video_mode(), 0x03);
    EXPECT_EQ(memory_pc::calls().back(), "set_video_mode 0x03");
}

}  // namespace
