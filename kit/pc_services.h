// The PC services that the kit (<pixhdr/vga.h>) stands on: the BIOS video service, VGA
// display memory, the VGA's status port, the BIOS timer and the DOS console input. Each
// platform (Linux, real DOS, an in-memory PC for tests) implements them in a file of its
// own; nothing here depends on any of them.
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include "vga_hardware.h"  // the screen's size, the modes, the DAC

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

// Every byte of display memory (offsets 0 to 63999) to `index`, as if each had been stored
// through video_ptr; a platform may store several at a time.
void fill_display(uint8_t index);

// A run of a picture's pixels into display memory: `count` bytes from byte `from` of the
// pixels at `pixel_place` (a pixhdr_picture's, which only the platform knows how to reach)
// to display offset `to`; with `key` from 0 to 255, the bytes equal to it are left out.
// What the display holds is as if each byte had been stored through video_ptr.
void draw_pixels(const void* pixel_place, uint32_t from, uint16_t to, uint16_t count, int key);

// Port 3DAh until bit 3 (vertical retrace) has been clear and is set again: the start of
// the next retrace.
void wait_retrace();

// The BIOS's timer count at 0040:006Ch: ticks since midnight, 18.2 a second.
uint32_t timer_ticks();

// INT 21h AH=0Bh: true (AL=FFh) while a character is waiting.
bool key_waiting();

// INT 21h AH=07h: the next character without echo; waits for one if none is queued.
uint8_t read_key();

}  // namespace pc
