// The packer and the kit's unpacker together: pictures packed in bands unpack to their
// pixels at every band layout's edge, each band alone; what the packer refuses; and a
// packed picture cut short anywhere is refused within its bytes.
#include "pack.h"
#include "unpack_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixels with what packing meets in pictures: flat runs, a pattern that repeats a row
// above, and noise that does not pack.
Bytes test_pixels(std::uint32_t width, std::uint32_t height)
{
    Bytes pixels(std::size_t{width} * height);
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245U + 12345U;
            const std::uint32_t kind = (x / 16 + y / 4) % 3;
            pixels[std::size_t{y} * width + x] = static_cast<std::uint8_t>(
                kind == 0 ? 7 : kind == 1 ? (x ^ y) & 0x1F : noise >> 24);
        }
    return pixels;
}

struct Shape {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t band_rows;
};

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.width << " x " << shape.height << " in bands of " << shape.band_rows << " rows";
}

class PackedShape : public testing::TestWithParam<Shape> {};

TEST_P(PackedShape, UnpacksToItsPixels)
{
    const auto [width, height, band_rows] = GetParam();
    const Bytes pixels = test_pixels(width, height);
    const Bytes packed = packer::pack(pixels, width, height, band_rows);
    EXPECT_EQ(unpack_fixture::unpack_all(packed, width, height), pixels);
}

INSTANTIATE_TEST_SUITE_P(Bands, PackedShape,
                         testing::Values(Shape{1, 1, 1},            // one pixel
                                         Shape{320, 1, 1},          // one row
                                         Shape{320, 200, 1},        // a band a row
                                         Shape{320, 200, 8},        // bands that divide the height
                                         Shape{320, 200, 7},        // a last band of 4 rows
                                         Shape{320, 200, 200},      // one band, the whole picture
                                         Shape{320, 200, 65535},    // a band larger than the picture
                                         Shape{1, 300, 16},         // a column
                                         Shape{4096, 3, 1},         // the widest rows
                                         Shape{4096, 40, 16}),      // matches across rows of 4096
                         [](const testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                    "_bands_of_" + std::to_string(info.param.band_rows);
                         });

TEST(Pack, WholePictureIsOneBand)
{
    const Bytes flat(64000, 3);
    const Bytes packed = packer::pack(flat, 320, 200);
    ASSERT_GE(packed.size(), packed_pixels::index_end(1));
    EXPECT_EQ(packed[0] | packed[1] << 8, 200);
    EXPECT_LT(packed.size(), 400U);
    EXPECT_EQ(unpack_fixture::unpack_all(packed, 320, 200), flat);

    const Bytes tallest = test_pixels(2, packer::max_band_rows);
    EXPECT_EQ(unpack_fixture::unpack_all(packer::pack(tallest, 2, packer::max_band_rows), 2, packer::max_band_rows),
              tallest);
    EXPECT_THROW(packer::pack(test_pixels(1, packer::max_band_rows + 1), 1, packer::max_band_rows + 1),
                 std::invalid_argument);
}

TEST(Pack, RefusesWhatIsNoPicture)
{
    const Bytes pixels = test_pixels(4, 4);
    EXPECT_THROW(packer::pack(pixels, 4, 4, 0), std::invalid_argument);
    EXPECT_THROW(packer::pack(pixels, 4, 4, packer::max_band_rows + 1), std::invalid_argument);
    EXPECT_THROW(packer::pack(pixels, 4, 3, 1), std::invalid_argument);
    EXPECT_THROW(packer::pack({}, 0, 4, 1), std::invalid_argument);
}

TEST(Pack, EveryCutOfAPackedPictureIsRefused)
{
    const Bytes pixels = test_pixels(40, 12);
    const Bytes packed = packer::pack(pixels, 40, 12, 5);
    for (std::size_t size = 0; size < packed.size(); ++size) {
        const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_TRUE(unpack_fixture::unpack_all(cut, 40, 12).empty()) << size << " bytes";
    }
}

}  // namespace
