// What the unpacker's tests and fuzz target check it with: a source that fails the test on
// any read outside the packed bytes, and a target with guard bytes on both sides that must
// stay as they were.
#pragma once

#include "unpack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace unpack_fixture {

// The packed bytes, read through at(); a read at or past their end stops the program.
struct CheckedSource {
    std::span<const std::uint8_t> bytes;
    std::uint8_t at(std::uint32_t i) const
    {
        if (i >= bytes.size())
            std::abort();
        return bytes[i];
    }
};

// A target of `size` bytes between guards of a value the unpacker does not write there.
class GuardedTarget {
public:
    static constexpr std::size_t guard = 64;
    static constexpr std::uint8_t guard_value = 0xA5;

    explicit GuardedTarget(std::size_t size) : storage_(size + 2 * guard, guard_value), size_(size) {}
    std::uint8_t* data() { return storage_.data() + guard; }
    std::span<const std::uint8_t> bytes() const { return {storage_.data() + guard, size_}; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }
    bool guards_intact() const
    {
        for (std::size_t i = 0; i < guard; ++i)
            if (storage_[i] != guard_value || storage_[guard + size_ + i] != guard_value)
                return false;
        return true;
    }

private:
    std::vector<std::uint8_t> storage_;
    std::size_t size_;
};

// Every band of `packed`, a picture `width` by `height`, into one picture: empty when the
// index or a band is damaged. Each band is unpacked twice, through CheckedSource and
// through Bytes over a copy of exactly the packed bytes (whose copies a sanitizer watches),
// and must come out the same; stops the program if a guard was overwritten.
inline std::vector<std::uint8_t> unpack_all(std::span<const std::uint8_t> packed, std::uint32_t width,
                                            std::uint32_t height)
{
    const CheckedSource source{packed};
    const std::vector<std::uint8_t> copy(packed.begin(), packed.end());
    const unpack::Bytes bytes{copy.data()};
    const auto size = static_cast<std::uint32_t>(packed.size());
    unpack::Layout layout;
    if (!unpack::read_layout(source, size, height, layout))
        return {};
    std::vector<std::uint8_t> picture;
    bool whole = true;
    for (std::uint32_t band = 0; band < layout.bands; ++band) {
        GuardedTarget target(std::size_t{unpack::band_height(layout, height, band)} * width);
        unpack::Buffer buffer{target.data()};
        const bool unpacked = unpack::unpack_band(source, size, layout, width, height, band, buffer);
        GuardedTarget again(target.size());
        unpack::Buffer again_buffer{again.data()};
        const bool unpacked_again = unpack::unpack_band(bytes, size, layout, width, height, band, again_buffer);
        if (!target.guards_intact() || !again.guards_intact() || unpacked != unpacked_again ||
            (unpacked && !std::equal(target.bytes().begin(), target.bytes().end(), again.bytes().begin())))
            std::abort();
        whole = whole && unpacked;
        picture.insert(picture.end(), target.bytes().begin(), target.bytes().end());
    }
    if (!whole)
        return {};
    return picture;
}

// The first `wanted` bytes of the LZ4 block `block`, of a picture of `capacity` bytes, into a
// target of exactly `wanted` bytes between guards: nothing when refused. Unpacked through
// CheckedSource and through Bytes over a copy, which must give the same; stops the program
// if a guard was overwritten.
inline std::optional<std::vector<std::uint8_t>> unpack_until(std::span<const std::uint8_t> block,
                                                             std::uint32_t wanted, std::uint32_t capacity)
{
    const std::vector<std::uint8_t> copy(block.begin(), block.end());
    const auto size = static_cast<std::uint32_t>(block.size());
    GuardedTarget target(wanted);
    unpack::Buffer buffer{target.data()};
    const bool unpacked = unpack::unpack_block_until(CheckedSource{block}, 0, size, buffer, wanted, capacity);
    GuardedTarget again(wanted);
    unpack::Buffer again_buffer{again.data()};
    const bool unpacked_again =
        unpack::unpack_block_until(unpack::Bytes{copy.data()}, 0, size, again_buffer, wanted, capacity);
    if (!target.guards_intact() || !again.guards_intact() || unpacked != unpacked_again ||
        (unpacked && !std::equal(target.bytes().begin(), target.bytes().end(), again.bytes().begin())))
        std::abort();
    if (!unpacked)
        return std::nullopt;
    return std::vector<std::uint8_t>(target.bytes().begin(), target.bytes().end());
}

}  // namespace unpack_fixture
