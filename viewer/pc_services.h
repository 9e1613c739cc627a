// The PC services the viewer uses: the BIOS video service, VGA display memory and the DOS
// console input. Each platform (Linux, real DOS, an in-memory PC for tests) implements them
// in a file of its own; nothing here depends on any of them.
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include "vga.h"  // the screen's size, the modes, the DAC

#include <stdint.h>

namespace pc {

// INT 10h AH=00h AL=mode. Mode 13h clears display memory to index 0 and loads the
// default 256-colour palette.
void set_video_mode(uint8_t mode);

// INT 10h AX=1012h BX=first CX=count ES:DX=rgb: loads `count` DAC registers from `first`
// with red, green, blue triples of 6-bit values.
void load_dac_block(uint16_t first, uint16_t count, const unsigned char* rgb);

// The display memory at A000:0000, written a byte at a time; offset = row * 320 + column.
struct VideoMemory {
    void store(uint16_t offset, uint8_t index);
};
extern VideoMemory video_ptr;

// INT 21h AH=0Bh: true (AL=FFh) while a character is waiting.
bool key_waiting();

// INT 21h AH=07h: the next character without echo; waits for one if none is queued.
uint8_t read_key();

}  // namespace pc
