#include "vga_hardware.h"

#include <gtest/gtest.h>

#include <utility>

// The DAC's rule both ways: a palette byte keeps its top six bits, and a DAC value shows as
// eight bits that put 0 at black and 63 at full.
TEST(Vga, PaletteBytesBecomeSixBitsAndShowAsEight)
{
    for (const auto& [byte, dac] : {std::pair{0, 0}, {3, 0}, {4, 1}, {130, 32}, {255, 63}})
        EXPECT_EQ(vga_hardware::to_dac(static_cast<uint8_t>(byte)), dac) << byte;
    for (const auto& [dac, shown] : {std::pair{0, 0}, {1, 4}, {32, 130}, {48, 195}, {63, 255}})
        EXPECT_EQ(vga_hardware::from_dac(static_cast<uint8_t>(dac)), shown) << dac;
    EXPECT_EQ(vga_hardware::shown(130), 130);
    EXPECT_EQ(vga_hardware::shown(131), 130);
    EXPECT_EQ(vga_hardware::shown(254), 255);
}

TEST(Vga, EveryDacValueSurvivesTheRoundTrip)
{
    for (int dac = 0; dac <= vga_hardware::dac_max; ++dac)
        EXPECT_EQ(vga_hardware::to_dac(vga_hardware::from_dac(static_cast<uint8_t>(dac))), dac) << dac;
}
