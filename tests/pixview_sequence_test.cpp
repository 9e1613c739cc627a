// The viewer's main, built with one picture header, run against the in-memory PC.
// The picture is read back from the HSI Raw file the header was made from; where it must
// land on screen comes from the build as literal numbers:
//   PICTURE_RAW, SCREEN_LEFT, SCREEN_TOP, PICTURE_X, PICTURE_Y, SHOWN_WIDTH, SHOWN_HEIGHT,
//   DAC_LOADED.
#include "memory_pc.h"
#include "hsi_raw_reader.h"
#include "vga_hardware.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs the viewer's main in process and judges it by what it leaves in the emulated PC: the log of
// calls, display memory, the DAC registers and the key queue. The PC is state shared by all the
// tests, so the fixture resets it before each one, and keys must be queued before pixview_main()
// is called. The expected pixels and colours come from load_picture(), and expected_display()
// places the pixels with the build's numbers.
int pixview_main();  // the viewer's main, renamed for this test

namespace {

struct Picture {
    pixhdr::RawHeader header;
    std::vector<std::uint8_t> palette;  // 6-bit
    std::vector<std::uint8_t> pixels;
};

Picture load_picture()
{
    Picture picture;
    std::FILE* in = std::fopen(PICTURE_RAW, "rb");
    EXPECT_NE(in, nullptr) << PICTURE_RAW;
    EXPECT_EQ(pixhdr::read_raw_header(in, picture.header), pixhdr::ReadResult::complete);
    EXPECT_EQ(pixhdr::read_raw_palette(in, picture.header, picture.palette), pixhdr::ReadResult::complete);
    // The file's colours go through to_dac because the DAC test compares them directly with
    // register values.
    for (std::uint8_t& value : picture.palette)
        value = vga_hardware::to_dac(value);
    // One byte per pixel for the whole picture, so the single read_raw_row() call below takes all
    // rows as one long row.
    picture.pixels.resize(static_cast<std::size_t>(picture.header.width * picture.header.height));
    EXPECT_EQ(pixhdr::read_raw_row(in, picture.pixels), pixhdr::ReadResult::complete);
    std::fclose(in);
    return picture;
}

// Starts from an all-zero screen and copies only the shown part. The two offsets use different row
// lengths: 320 on the screen, the header's width in the picture. With SCREEN_TOP 10 and
// SCREEN_LEFT 20, the first pixel lands at 10 * 320 + 20 = 3220.
std::vector<std::uint8_t> expected_display(const Picture& picture)
{
    std::vector<std::uint8_t> screen(vga_hardware::display_bytes, 0);
    for (int r = 0; r < SHOWN_HEIGHT; ++r)
        for (int c = 0; c < SHOWN_WIDTH; ++c)
            screen[static_cast<std::size_t>((SCREEN_TOP + r) * 320 + SCREEN_LEFT + c)] =
                picture.pixels[static_cast<std::size_t>((PICTURE_Y + r) * picture.header.width + PICTURE_X + c)];
    return screen;
}

class PixviewSequence : public testing::Test {
protected:
    void SetUp() override { memory_pc::reset(); }
};

TEST_F(PixviewSequence, ShowsThePictureWaitsForOneKeyAndReturnsToText)
{
    memory_pc::keys_arrive_after_polls(3, {'x'});
    EXPECT_EQ(pixview_main(), 0);

    // The order matters as well as the calls. The store count equals the shown pixels, so clearing
    // the screen through extra stores would fail here, and the three polls match the
    // keys_arrive_after_polls(3) above.
    const std::vector<std::string> expected_calls = {
        "set_video_mode 0x13",
        "load_dac_block 0 " + std::to_string(DAC_LOADED),
        "store x" + std::to_string(SHOWN_WIDTH * SHOWN_HEIGHT),
        "key_waiting x3",
        "read_key",
        "set_video_mode 0x03",
    };
    EXPECT_EQ(memory_pc::calls(), expected_calls);
    EXPECT_EQ(memory_pc::stores_outside_display(), 0);
    EXPECT_FALSE(memory_pc::machine().key_waiting());
    EXPECT_EQ(memory_pc::machine().video_mode(), 0x03);
}

TEST_F(PixviewSequence, DisplayMemoryHoldsThePictureAtItsPlaceAndIndexZeroElsewhere)
{
    const Picture picture = load_picture();
    memory_pc::keys_arrive_after_polls(1, {' '});
    pixview_main();

    const auto display = memory_pc::machine().display();
    const std::vector<std::uint8_t> shown(display.begin(), display.end());
    const std::vector<std::uint8_t> expected = expected_display(picture);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], expected[i]) << "screen column " << i % 320 << ", row " << i / 320;
}

TEST_F(PixviewSequence, LoadsThePicturesColoursAndKeepsTheDefaultsAbove)
{
    const Picture picture = load_picture();
    memory_pc::keys_arrive_after_polls(1, {' '});
    pixview_main();

    const auto& dac = memory_pc::machine().dac();
    // Three palette bytes make one register: register 2 takes bytes 6, 7 and 8. From DAC_LOADED
    // up, the default colours must survive.
    for (int reg = 0; reg < 256; ++reg) {
        const auto i = static_cast<std::size_t>(reg);
        const emulated_pc::DacRegister expected =
            reg < DAC_LOADED ? emulated_pc::DacRegister{picture.palette[i * 3], picture.palette[i * 3 + 1],
                                                        picture.palette[i * 3 + 2]}
                             : emulated_pc::default_register(i);
        EXPECT_EQ(dac[i], expected) << "register " << reg;
    }
}

// Entries 2 and 3 of the log are the stores and the polling, so an early key must neither shorten
// the drawing nor need a second poll.
TEST_F(PixviewSequence, AKeyAlreadyWaitingIsReadAfterThePictureIsComplete)
{
    const std::uint8_t key[] = {'q'};
    memory_pc::machine().queue_key_bytes(key);
    pixview_main();
    EXPECT_EQ(memory_pc::calls().at(2), "store x" + std::to_string(SHOWN_WIDTH * SHOWN_HEIGHT));
    EXPECT_EQ(memory_pc::calls().at(3), "key_waiting x1");
}

// An extended key is two bytes, 0x00 and then the scan code. The viewer reads one byte only, so
// 0x48 must still be queued when it returns.
TEST_F(PixviewSequence, AnExtendedKeyLeavesItsScanCodeQueued)
{
    memory_pc::keys_arrive_after_polls(2, {0x00, 0x48});  // Up arrow
    pixview_main();
    ASSERT_EQ(memory_pc::machine().queued_key_bytes(), 1u);
    EXPECT_EQ(memory_pc::machine().read_key(), 0x48);
}

}  // namespace
