// The DOS kit's fast unpacker (unpack_far.S): one LZ4 block of packed pixels (the layout of
// packed_pixels.h) from anywhere in real-mode memory into anywhere else, display memory
// among them, with the string instructions, checked at every step as unpack.h's unpacker is.
//
// Addresses are linear (segment * 16 + offset), below 1 MiB; the packed bytes and the target
// may each be larger than 64 KiB and cross any 64 KiB boundary.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Unpacks the LZ4 block of `packed_bytes` bytes at linear address `source` into linear
// address `target`, stopping once `wanted` bytes are written (wanted <= the picture's bytes,
// `capacity`, which matches may not exceed); returns true when those bytes came out of a
// sound block. Never reads outside [source, source + packed_bytes) nor writes outside
// [target, target + wanted). With wanted == capacity, the whole block is checked as
// unpack::unpack_block checks it, and the target holds the same bytes whatever the block.
bool unpack_far(uint32_t source, uint32_t packed_bytes, uint32_t target, uint32_t wanted, uint32_t capacity);

#ifdef __cplusplus
}
#endif
