// The DOS kit's unpacker of a packed picture's LZ4 block between places that real-mode
// pointers reach only through segments: the packed bytes where the program's image holds
// them, the pixels into display memory, the off-screen frame or the work area.
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include <stdint.h>

// Unpacks the LZ4 block of `packed_bytes` bytes at linear address `source` (real mode:
// segment * 16 + offset) into linear address `target`, stopping once `wanted` bytes are
// written (wanted <= the picture's bytes, `capacity`); returns true when those bytes
// came out of a sound block. Never reads outside [source, source + packed_bytes) nor
// writes outside [target, target + wanted).
bool unpack_far(uint32_t source, uint32_t packed_bytes, uint32_t target, uint32_t wanted, uint32_t capacity);
