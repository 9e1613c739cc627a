// Any bytes as a packed picture: the unpacker reads none outside them and writes none outside
// each band's target, whatever they hold (the checks of unpack_fixture.h stop the program
// otherwise), nor outside the first bytes of a picture unpacked only that far. The input's first three bytes give the picture's size, up to 256 x 256; the
// rest are the packed bytes. The same rest, taken as pixels, packs and unpacks to itself.
#include "pack.h"
#include "unpack_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint32_t width = 1U + data[0];
    const std::uint32_t height = 1U + data[1];
    const std::span<const std::uint8_t> rest(data + 3, size - 3);
    unpack_fixture::unpack_all(rest, width, height);

    // The rest as one block, unpacked up to a part of the picture's bytes (data[2] / 255 of
    // them): nothing read or written outside, and where the whole block is sound, its first
    // bytes.
    const std::uint32_t capacity = width * height;
    const std::uint32_t wanted = capacity * data[2] / 255U;
    const auto part = unpack_fixture::unpack_until(rest, wanted, capacity);
    const auto whole = unpack_fixture::unpack_until(rest, capacity, capacity);
    if (whole && !(part && std::equal(part->begin(), part->end(), whole->begin())))
        std::abort();

    // The rest as the pixels of a picture `width` wide (the rows it fills), in bands of
    // 1 + data[2] % 64 rows.
    const std::uint32_t rows = static_cast<std::uint32_t>(rest.size() / width);
    if (rows > 0) {
        const auto pixels = rest.first(std::size_t{rows} * width);
        const auto packed = packer::pack(pixels, width, rows, 1U + data[2] % 64U);
        const auto unpacked = unpack_fixture::unpack_all(packed, width, rows);
        if (unpacked.size() != pixels.size() || !std::equal(unpacked.begin(), unpacked.end(), pixels.begin()))
            std::abort();
    }
    return 0;
}
