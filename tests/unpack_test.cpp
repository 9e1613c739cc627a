// The kit's unpacker on LZ4 blocks and packed pictures written here byte by byte: what a
// good block gives, and every kind of damage refused without a read outside the bytes or a
// write outside the target.
#include "unpack_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using unpack_fixture::CheckedSource;
using unpack_fixture::GuardedTarget;

struct Unpacked {
    bool ok;
    std::string text;  // what the target holds, as characters
};

// The block unpacked through CheckedSource, and again straight from its bytes (which the
// sanitizers watch): both must give the same.
Unpacked unpack_block(const Bytes& block, std::uint32_t target_size)
{
    const auto size = static_cast<std::uint32_t>(block.size());
    GuardedTarget target(target_size);
    unpack::Buffer buffer{target.data()};
    const bool ok = unpack::unpack_block(CheckedSource{block}, 0, size, buffer, target.size());
    GuardedTarget again(target_size);
    unpack::Buffer again_buffer{again.data()};
    EXPECT_EQ(unpack::unpack_block(unpack::Bytes{block.data()}, 0, size, again_buffer, again.size()), ok);
    EXPECT_TRUE(target.guards_intact());
    EXPECT_TRUE(again.guards_intact());
    EXPECT_TRUE(std::equal(target.bytes().begin(), target.bytes().end(), again.bytes().begin()));
    return {ok, std::string(target.bytes().begin(), target.bytes().end())};
}

TEST(UnpackBlock, CopiesLiteralsAndMatches)
{
    struct Case {
        Bytes block;
        std::string text;
    };
    const Case cases[] = {
        {{0x50, 'a', 'b', 'c', 'd', 'e'}, "abcde"},                                   // literals alone
        {{0x40, 'a', 'b', 'c', 'd', 0x04, 0x00, 0x10, 'e'}, "abcdabcde"},             // a match that does not overlap
        {{0x22, 'a', 'b', 0x02, 0x00, 0x10, 'c'}, "ababababc"},                       // overlapping its own output
        {{0x36, 'a', 'b', 'c', 0x03, 0x00, 0x10, '!'}, "abcabcabcabca!"},             // a pattern cut short
        {{0x1F, 'z', 0x01, 0x00, 20, 0x10, '!'}, std::string(40, 'z') + "!"},         // a run of one byte
        {{0x2F, 'a', 'b', 0x01, 0x00, 0, 0x10, '!'}, "abbbbbbbbbbbbbbbbbbbb!"},       // a run after other bytes
    };
    for (const Case& c : cases) {
        const Unpacked unpacked = unpack_block(c.block, static_cast<std::uint32_t>(c.text.size()));
        EXPECT_TRUE(unpacked.ok) << c.text;
        EXPECT_EQ(unpacked.text, c.text);
    }
}

TEST(UnpackBlock, LengthsContinuedByBytes)
{
    // 15 + 255 + 3 = 273 literals 'x', then a match 1 back of 4 + 15 + 255 + 0 = 274 bytes,
    // then one literal.
    Bytes block = {0xFF, 255, 3};
    block.insert(block.end(), 273, 'x');
    block.insert(block.end(), {0x01, 0x00, 255, 0, 0x10, 'y'});
    const Unpacked unpacked = unpack_block(block, 273 + 274 + 1);
    EXPECT_TRUE(unpacked.ok);
    EXPECT_EQ(unpacked.text, std::string(547, 'x') + "y");
}

// The picture's first bytes only, for a picture drawn from its top with its lower rows off the
// screen: at every length from none to all, mid-literal and mid-match among them, exactly the
// bytes the whole block gives, and nothing written past them.
TEST(UnpackBlockUntil, StopsAtTheBytesWanted)
{
    struct Case {
        Bytes block;
        std::string text;
    };
    Bytes long_lengths = {0xFF, 255, 3};
    long_lengths.insert(long_lengths.end(), 273, 'x');
    long_lengths.insert(long_lengths.end(), {0x01, 0x00, 255, 0, 0x10, 'y'});
    const Case cases[] = {
        {{0x50, 'a', 'b', 'c', 'd', 'e'}, "abcde"},
        {{0x22, 'a', 'b', 0x02, 0x00, 0x10, 'c'}, "ababababc"},
        {{0x1F, 'z', 0x01, 0x00, 20, 0x10, '!'}, std::string(40, 'z') + "!"},
        {long_lengths, std::string(547, 'x') + "y"},
    };
    for (const Case& c : cases) {
        const auto capacity = static_cast<std::uint32_t>(c.text.size());
        for (std::uint32_t wanted = 0; wanted <= capacity; ++wanted) {
            const auto unpacked = unpack_fixture::unpack_until(c.block, wanted, capacity);
            ASSERT_TRUE(unpacked.has_value()) << c.text << ", " << wanted << " bytes";
            EXPECT_EQ(std::string(unpacked->begin(), unpacked->end()), c.text.substr(0, wanted));
        }
        EXPECT_FALSE(unpack_fixture::unpack_until(c.block, capacity + 1, capacity).has_value()) << c.text;
    }
    // A match may not pass the picture's bytes, even where it is cut at the bytes wanted: the
    // run of 'z' is 39 bytes from byte 1 on.
    EXPECT_TRUE(unpack_fixture::unpack_until(cases[2].block, 5, 40).has_value());
    EXPECT_FALSE(unpack_fixture::unpack_until(cases[2].block, 5, 39).has_value());
}

struct Damage {
    const char* what;
    Bytes block;
    std::uint32_t target_size;
};

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.what;
}

class DamagedBlock : public testing::TestWithParam<Damage> {};

TEST_P(DamagedBlock, IsRefusedWithinItsBytesAndTarget)
{
    const Damage& damage = GetParam();
    EXPECT_FALSE(unpack_block(damage.block, damage.target_size).ok) << damage.what;
    // Unpacked up to the picture's last byte, the whole block is checked the same.
    EXPECT_FALSE(unpack_fixture::unpack_until(damage.block, damage.target_size, damage.target_size).has_value())
        << damage.what;
}

INSTANTIATE_TEST_SUITE_P(
    Unpacker, DamagedBlock,
    testing::Values(
        Damage{"no bytes", {}, 1},
        Damage{"literals cut short", {0x50, 'a', 'b'}, 5},
        Damage{"literals past the target", {0x30, 'a', 'b', 'c'}, 2},
        Damage{"a literal length's bytes cut short", {0xF0, 255, 255}, 1000},
        Damage{"a literal length past the target, in 255s", {0xF0, 255, 255, 255, 255, 255, 255}, 1000},
        Damage{"an offset cut short", {0x10, 'a', 0x01}, 5},
        Damage{"an offset of 0", {0x10, 'a', 0x00, 0x00, 0x10, 'b'}, 6},
        Damage{"an offset before the start", {0x10, 'a', 0x02, 0x00, 0x10, 'b'}, 6},
        Damage{"the largest offset, near the start", {0x10, 'a', 0xFF, 0xFF, 0x10, 'b'}, 6},
        Damage{"a match past the target", {0x20, 'a', 'b', 0x01, 0x00, 0x10, 'c'}, 5},
        Damage{"a match length's bytes cut short", {0x1F, 'a', 0x01, 0x00, 255}, 1000},
        Damage{"a match length past the target, in 255s", {0x1F, 'a', 0x01, 0x00, 255, 255, 255, 255, 0}, 1000},
        Damage{"ends after a match, with no last literals", {0x20, 'a', 'b', 0x02, 0x00}, 6},
        Damage{"ends short of the target", {0x20, 'a', 'b'}, 3},
        Damage{"goes on past the target's last byte", {0x10, 'a', 0x10, 'b'}, 1}),
    [](const testing::TestParamInfo<Damage>& info) {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// A picture 3 wide and 5 tall in bands of 2 rows: three bands, the last of one row, each
// one literal sequence (3 bands: "aaabbb", "cccddd", "eee").
Bytes three_bands()
{
    Bytes packed = {2, 0};
    const Bytes blocks[] = {{0x60, 'a', 'a', 'a', 'b', 'b', 'b'}, {0x60, 'c', 'c', 'c', 'd', 'd', 'd'}, {0x30, 'e', 'e', 'e'}};
    std::uint32_t end = 0;
    for (const Bytes& block : blocks) {
        end += static_cast<std::uint32_t>(block.size());
        packed.insert(packed.end(), {static_cast<std::uint8_t>(end), 0, 0, 0});
    }
    for (const Bytes& block : blocks)
        packed.insert(packed.end(), block.begin(), block.end());
    return packed;
}

std::string unpacked_picture(const Bytes& packed, std::uint32_t width, std::uint32_t height)
{
    const Bytes picture = unpack_fixture::unpack_all(packed, width, height);
    return {picture.begin(), picture.end()};
}

TEST(UnpackPicture, BandsFromTheIndex)
{
    EXPECT_EQ(unpacked_picture(three_bands(), 3, 5), "aaabbbcccdddeee");
}

TEST(UnpackPicture, DamagedIndexIsRefused)
{
    const auto damaged = [](std::size_t at, std::uint8_t value) {
        Bytes packed = three_bands();
        packed[at] = value;
        return packed;
    };
    EXPECT_EQ(unpacked_picture({}, 3, 5), "") << "no bytes";
    EXPECT_EQ(unpacked_picture({2}, 3, 5), "") << "half the rows to a band";
    EXPECT_EQ(unpacked_picture(damaged(0, 0), 3, 5), "") << "no rows to a band";
    EXPECT_EQ(unpacked_picture(damaged(0, 1), 3, 5), "") << "one row to a band, whose blocks hold two";
    EXPECT_EQ(unpacked_picture(three_bands(), 3, 17), "") << "so tall that the index would run past the bytes";
    EXPECT_EQ(unpacked_picture(damaged(2, 15), 3, 5), "") << "a band ending past the next one's end";
    EXPECT_EQ(unpacked_picture(damaged(13, 1), 3, 5), "") << "the last band ending past the bytes";
    EXPECT_EQ(unpacked_picture(damaged(5, 0x80), 3, 5), "") << "an end 2 GiB on";
    EXPECT_EQ(unpacked_picture(three_bands(), 3, 6), "") << "a taller picture than was packed";
    EXPECT_EQ(unpacked_picture(three_bands(), 4, 5), "") << "a wider one";
    // A picture one band tall: the band's end in the index is read, the others are not.
    EXPECT_EQ(unpacked_picture(damaged(0, 7), 3, 5), "") << "one band of 7 rows, holding 2";
}

TEST(UnpackPicture, EveryCutOfThePackedBytesStaysWithinThem)
{
    const Bytes packed = three_bands();
    for (std::size_t size = 0; size < packed.size(); ++size)
        EXPECT_EQ(unpacked_picture(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size)), 3, 5), "")
            << size << " bytes";
}

}  // namespace
