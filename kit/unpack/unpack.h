// The kit's unpacker of packed pixels (the layout of packed_pixels.h): a band's LZ4 block
// into a work area, checked at every step, so that whatever the bytes are it never reads
// outside the packed bytes and never writes outside its target.
//
// The packed bytes are read through a Source, which gives byte i by at(i), and the pixels
// go to a Target, which copies literals in from the source (copy_in) and repeats its own
// earlier output (repeat, for a match): on Linux both are memory that pointers reach (Bytes,
// Buffer); on DOS they may lie outside the data segment, the packed pixels in their place
// and the work area in a segment of its own. Every range handed to them has been checked to
// lie within the packed bytes and the target; the code that checks is the same everywhere.
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include "packed_pixels.h"

#include <stdint.h>
#include <string.h>  // memcpy: the DOS kit has its own

namespace unpack {

// Packed bytes in memory the program's pointers reach.
struct Bytes {
    const uint8_t* data;
    uint8_t at(uint32_t i) const { return data[i]; }
};

// A target in memory the program's pointers reach.
struct Buffer {
    uint8_t* data;

    // Bytes from to to + count - 1 from the packed bytes from `from` on.
    template <class Source>
    void copy_in(uint32_t to, const Source& packed, uint32_t from, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            data[to + i] = packed.at(from + i);
    }
    void copy_in(uint32_t to, const Bytes& packed, uint32_t from, uint32_t count)
    {
        memcpy(data + to, packed.data + from, count);
    }

    // Bytes from to to + count - 1, each the byte `offset` (1 or more) before it, in order:
    // with an offset below the count the match repeats bytes it has just written, a pattern
    // `offset` bytes long. That is copied in pieces that do not overlap, each as long as all
    // written so far (a whole number of patterns), so that a run of one colour is a few
    // copies, not one a byte.
    void repeat(uint32_t to, uint32_t offset, uint32_t count)
    {
        if (offset >= count) {
            memcpy(data + to, data + to - offset, count);
            return;
        }
        memcpy(data + to, data + to - offset, offset);
        for (uint32_t done = offset; done < count;) {
            const uint32_t piece = done < count - done ? done : count - done;
            memcpy(data + to + done, data + to, piece);
            done += piece;
        }
    }
};

// A target whose bytes are stored and read back one at a time, through `Place`'s
// store(i, byte) and load(i): display memory or a frame that the program reaches only so.
template <class Place>
struct Stores {
    Place place;

    template <class Source>
    void copy_in(uint32_t to, const Source& packed, uint32_t from, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            place.store(to + i, packed.at(from + i));
    }
    void repeat(uint32_t to, uint32_t offset, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            place.store(to + i, place.load(to + i - offset));
    }
};

// A packed picture's bands, read from its index.
struct Layout {
    uint32_t band_rows = 0;
    uint32_t bands = 0;
};

// The layout of `size` packed bytes of a picture `height` rows tall (a picture's height, 1 to
// 65535): false when they cannot be a picture's (no rows to a band, or fewer bytes than the
// index of its bands takes).
template <class Source>
bool read_layout(const Source& packed, uint32_t size, uint32_t height, Layout& layout)
{
    if (height == 0 || size < packed_pixels::band_rows_bytes)
        return false;
    const uint32_t band_rows = packed.at(0) | static_cast<uint32_t>(packed.at(1)) << 8;
    if (band_rows == 0)
        return false;
    const uint32_t bands = packed_pixels::band_count(height, band_rows);
    if (bands > (size - packed_pixels::band_rows_bytes) / packed_pixels::index_entry_bytes)
        return false;
    layout.band_rows = band_rows;
    layout.bands = bands;
    return true;
}

// The rows of band `band` (below layout.bands) of a picture `height` rows tall.
inline uint32_t band_height(const Layout& layout, uint32_t height, uint32_t band)
{
    const uint32_t top = band * layout.band_rows;
    return height - top < layout.band_rows ? height - top : layout.band_rows;
}

// The first `wanted` bytes of one LZ4 block, the packed bytes [begin, end), of a picture of
// `capacity` bytes (wanted <= capacity), into the target's bytes 0 to wanted - 1. Every
// length and offset is checked against the capacity before it is used; nothing past
// `wanted` is written. With wanted == capacity the whole block is read and must give exactly
// that many bytes and end there, with a sequence of literals alone; with fewer, for a
// picture drawn from its top whose lower rows are not shown, the rest of the block is not
// read. True when those bytes came out of a sound block; on false, the target holds what was
// unpacked before the damage was found.
template <class Source, class Target>
bool unpack_block_until(const Source& packed, uint32_t begin, uint32_t end, Target& target, uint32_t wanted,
                        uint32_t capacity)
{
    using namespace packed_pixels;
    if (wanted > capacity)
        return false;
    const bool whole = wanted == capacity;
    uint32_t in = begin;
    uint32_t out = 0;
    // A length's continuation bytes, added to `length` while it stays within `limit`.
    const auto extend = [&](uint32_t& length, uint32_t limit) {
        for (;;) {
            if (in == end)
                return false;
            const uint8_t more = packed.at(in++);
            length += more;
            if (length > limit)
                return false;
            if (more != length_byte_continues)
                return true;
        }
    };
    const auto within = [&](uint32_t count) { return count < wanted - out ? count : wanted - out; };
    for (;;) {
        if (!whole && out >= wanted)
            return true;
        if (in == end)
            return false;
        const uint8_t token = packed.at(in++);
        uint32_t literals = token >> 4;
        if (literals == length_continues && !extend(literals, capacity - out))
            return false;
        if (literals > capacity - out || literals > end - in)
            return false;
        if (literals != 0) {  // most sequences of flat art have none
            target.copy_in(out, packed, in, within(literals));
            out += literals;
            in += literals;
        }
        if (in == end)
            return out >= wanted;  // the last sequence: literals alone
        if (!whole && out >= wanted)
            return true;
        if (end - in < 2)
            return false;
        const uint32_t offset = packed.at(in) | static_cast<uint32_t>(packed.at(in + 1)) << 8;
        in += 2;
        if (offset == 0 || offset > out)
            return false;  // before the start of the band
        uint32_t length = token & length_continues;
        if (length == length_continues && !extend(length, capacity - out))
            return false;
        length += min_match;
        if (length > capacity - out)
            return false;
        target.repeat(out, offset, within(length));  // an offset of 1 repeats one byte
        out += length;
    }
}

// One LZ4 block, the packed bytes [begin, end), into the target's bytes 0 to target_size - 1:
// true when it gives exactly target_size bytes and ends there. On false, the target holds
// what was unpacked before the damage was found.
template <class Source, class Target>
bool unpack_block(const Source& packed, uint32_t begin, uint32_t end, Target& target, uint32_t target_size)
{
    return unpack_block_until(packed, begin, end, target, target_size, target_size);
}

// Band `band` (below layout.bands) of the `size` packed bytes of a picture `width` by
// `height`, into the target's bytes 0 to band_height(...) * width - 1: false when the index
// or the block is damaged.
template <class Source, class Target>
bool unpack_band(const Source& packed, uint32_t size, const Layout& layout, uint32_t width, uint32_t height,
                 uint32_t band, Target& target)
{
    const uint32_t blocks = packed_pixels::index_end(layout.bands);
    const auto block_end = [&](uint32_t i) {
        const uint32_t at = packed_pixels::band_rows_bytes + i * packed_pixels::index_entry_bytes;
        return packed.at(at) | static_cast<uint32_t>(packed.at(at + 1)) << 8 |
               static_cast<uint32_t>(packed.at(at + 2)) << 16 | static_cast<uint32_t>(packed.at(at + 3)) << 24;
    };
    const uint32_t begin = band == 0 ? 0 : block_end(band - 1);
    const uint32_t end = block_end(band);
    if (begin > end || end > size - blocks)
        return false;
    const uint32_t rows = band_height(layout, height, band);
    if (width != 0 && rows > 0xFFFFFFFFU / width)
        return false;
    return unpack_block(packed, blocks + begin, blocks + end, target, rows * width);
}

}  // namespace unpack
