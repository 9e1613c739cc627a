// The drawing services of pc_services.h for a PC whose pictures lie in its own memory (the
// in-memory PC of the tests, Linux): each byte they give is passed to `store(offset, index)`,
// offsets of the 320-wide surface, so that each platform stores it where it keeps it.
#pragma once

#include "pc_services.h"
#include "unpack.h"

#include <cstddef>
#include <cstdint>

namespace emulated_pc {

template <typename Store>
void draw_part(const pc::PicturePart& part, std::uint16_t to, int key, Store store)
{
    const auto* pixels = static_cast<const unsigned char*>(part.pixel_place);
    for (std::uint16_t j = 0; j < part.rows; ++j) {
        const unsigned char* row =
            pixels + static_cast<std::size_t>(part.first_row + j) * part.width + part.first;
        const int row_to = to + j * vga_hardware::screen_width;
        for (int c = 0; c < part.end - part.first; ++c)
            if (row[c] != key)
                store(static_cast<std::uint16_t>(row_to + c), row[c]);
    }
}

// The runs as picture.h lays them out: each row's start (in numbers from the first) and
// one more, then (first column, length) pairs, left to right.
template <typename Store>
void draw_runs(const pc::PicturePart& part, std::uint16_t to, Store store)
{
    const auto* pixels = static_cast<const unsigned char*>(part.pixel_place);
    const auto* runs = static_cast<const std::uint16_t*>(part.runs_place);
    for (std::uint16_t j = 0; j < part.rows; ++j) {
        const std::size_t row = part.first_row + j;
        const int row_to = to + j * vga_hardware::screen_width - part.first;
        for (std::size_t at = runs[row]; at + 1 < runs[row + 1]; at += 2) {
            const int run_first = runs[at] > part.first ? runs[at] : part.first;
            const int run_end = runs[at] + runs[at + 1] < part.end ? runs[at] + runs[at + 1] : part.end;
            for (int c = run_first; c < run_end; ++c)
                store(static_cast<std::uint16_t>(row_to + c), pixels[row * part.width + static_cast<std::size_t>(c)]);
        }
    }
}

template <typename Store>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
void draw_bits(std::uint16_t to, const std::uint8_t* rows, std::uint8_t count, std::uint8_t first, std::uint8_t end,
               std::uint8_t index, Store store)
{
    for (int j = 0; j < count; ++j)
        for (int c = first; c < end; ++c)
            if ((rows[j] & (0x80U >> c)) != 0)
                store(static_cast<std::uint16_t>(to + j * vga_hardware::screen_width + c - first), index);
}

// unpack_into: the block unpacked through `place` (unpack::Stores's: store(i, index) and
// load(i) of the surface's bytes from `to` on), none of it past the surface's end.
template <typename Place>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into(const Place& place, std::uint16_t to, const void* packed_place, std::uint32_t from,
                 std::uint32_t packed_bytes, std::uint32_t wanted, std::uint32_t capacity)
{
    if (to + std::uint64_t{wanted} > vga_hardware::display_bytes)
        return false;
    const unpack::Bytes packed{static_cast<const std::uint8_t*>(packed_place) + from};
    unpack::Stores<Place> target{place};
    return unpack::unpack_block_until(packed, 0, packed_bytes, target, wanted, capacity);
}

// unpack_into_work: the work area is memory of the program's own.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
inline bool unpack_into_work(void* work_place, const void* packed_place, std::uint32_t from,
                             std::uint32_t packed_bytes, std::uint32_t wanted, std::uint32_t capacity)
{
    const unpack::Bytes packed{static_cast<const std::uint8_t*>(packed_place) + from};
    unpack::Buffer target{static_cast<std::uint8_t*>(work_place)};
    return unpack::unpack_block_until(packed, 0, packed_bytes, target, wanted, capacity);
}

}  // namespace emulated_pc
