/*
 * Checks the in-memory PC's display, DAC registers and key queue, and the translation of typed
 * characters into DOS input bytes. Each Machine test builds its own machine, changes it through
 * the service calls and reads the result back through display(), dac() or read_key(). Reading the
 * screen-change flag also resets it, so the order of those calls matters. The key translation is
 * tested by itself, without a Machine.
 */
#include "dos_keys.h"
#include "emulated_pc.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using emulated_pc::DacRegister;
using emulated_pc::Machine;

TEST(EmulatedPc, GraphicsModeClearsTheScreenAndLoadsTheDefaultPalette)
{
    Machine pc;
    const unsigned char white[] = {63, 63, 63, 63, 63, 63};
    pc.set_video_mode(0x13);
    pc.store(100, 5);
    // White in registers 0 and 1 and the stored pixel leave traces that only the second mode set
    // can remove.
    pc.load_dac_block(0, 2, white);
    pc.set_video_mode(0x13);

    EXPECT_EQ(pc.display()[100], 0);
    const auto& dac = pc.dac();
    EXPECT_EQ(dac[0], (DacRegister{0, 0, 0}));
    EXPECT_EQ(dac[1], (DacRegister{0, 0, 42}));
    EXPECT_EQ(dac[6], (DacRegister{42, 21, 0}));    // brown, not dark yellow
    EXPECT_EQ(dac[14], (DacRegister{63, 63, 21}));
    EXPECT_EQ(dac[16], (DacRegister{0, 0, 0}));     // grey ramp from black...
    EXPECT_EQ(dac[23], (DacRegister{24, 24, 24}));
    EXPECT_EQ(dac[31], (DacRegister{63, 63, 63}));  // ...to white
    EXPECT_EQ(dac[32], (DacRegister{0, 0, 63}));
    EXPECT_EQ(dac[247], (DacRegister{11, 12, 16}));
    for (int reg = 248; reg < 256; ++reg)
        EXPECT_EQ(dac[static_cast<std::size_t>(reg)], (DacRegister{0, 0, 0})) << reg;
}

TEST(EmulatedPc, DacBlockStopsAtTheLastRegisterAndKeepsSixBits)
{
    Machine pc;
    std::vector<unsigned char> rgb(300 * 3, 0xFF);
    // Registers 250 to 549 are asked for, and only the six up to 255 exist. Each 0xFF byte must
    // come out as 63, its low six bits.
    pc.load_dac_block(250, 300, rgb.data());
    EXPECT_EQ(pc.dac()[255], (DacRegister{63, 63, 63}));
    // The register just below the block keeps its default, which a new machine holds before any
    // mode is set.
    EXPECT_EQ(pc.dac()[249], emulated_pc::default_register(249));
}

TEST(EmulatedPc, StoresPastTheShownBytesChangeNothing)
{
    Machine pc;
    pc.set_video_mode(0x13);
    // Discards the change left by setting the mode, so that the next check sees only the two
    // stores outside the display.
    pc.take_screen_change();
    pc.store(64000, 9);
    pc.store(65535, 9);
    EXPECT_FALSE(pc.take_screen_change());
    pc.store(63999, 9);
    EXPECT_EQ(pc.display()[63999], 9);
    EXPECT_TRUE(pc.take_screen_change());
    EXPECT_FALSE(pc.take_screen_change());
}

TEST(EmulatedPc, RegistersShowAsTheDacShowsThem)
{
    // Six bits widen to eight with the top two bits repeated at the bottom: 32 becomes 128 + 2 =
    // 0x82, and 63 becomes 255. Alpha is always 0xFF.
    EXPECT_EQ(emulated_pc::to_argb({63, 32, 0}), 0xFFFF8200u);
    EXPECT_EQ(emulated_pc::to_argb({1, 48, 63}), 0xFF04C3FFu);
}

TEST(EmulatedPc, ConsoleInputHandsOutBytesInOrder)
{
    Machine pc;
    EXPECT_FALSE(pc.key_waiting());
    const std::uint8_t bytes[] = {0, 0x4B, 'a'};
    pc.queue_key_bytes(bytes);
    EXPECT_EQ(pc.read_key(), 0);
    EXPECT_TRUE(pc.key_waiting());  // the scan code stays queued
    EXPECT_EQ(pc.read_key(), 0x4B);
    EXPECT_EQ(pc.read_key(), 'a');
    EXPECT_FALSE(pc.key_waiting());
}

// Copies the bytes into a vector, which EXPECT_EQ can compare with the expected list and print.
std::vector<std::uint8_t> bytes_of(dos_keys::Bytes bytes)
{
    return {bytes.view().begin(), bytes.view().end()};
}

TEST(DosKeys, CharactersAsTyped)
{
    struct Case {
        char key;
        dos_keys::Modifiers modifiers;
        std::vector<std::uint8_t> expected;
    };
    // Shift and caps lock cancel out on letters, and caps lock leaves digits alone. Ctrl gives the
    // letter's place in the alphabet, 26 for z, whatever shift does. DEL yields no bytes.
    const Case cases[] = {
        {'a', {}, {'a'}},
        {'a', {.shift = true}, {'A'}},
        {'a', {.caps_lock = true}, {'A'}},
        {'a', {.shift = true, .caps_lock = true}, {'a'}},
        {'a', {.ctrl = true}, {1}},
        {'z', {.ctrl = true}, {26}},
        {'c', {.shift = true, .ctrl = true}, {3}},
        {'7', {}, {'7'}},
        {'7', {.caps_lock = true}, {'7'}},
        {'1', {.shift = true}, {'!'}},
        {'/', {.shift = true}, {'?'}},
        {' ', {}, {' '}},
        {'\x7F', {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytes_of(dos_keys::for_character(c.key, c.modifiers)), c.expected)
            << "'" << c.key << "' shift " << c.modifiers.shift << " ctrl " << c.modifiers.ctrl << " caps "
            << c.modifiers.caps_lock;
}

}  // namespace
