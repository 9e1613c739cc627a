// The PC services that the kit (<pixhdr/vga.h>) stands on: the BIOS video service, VGA
// display memory and an off-screen frame beside it, the VGA's status port, the timers, the
// keyboard (keys typed through the DOS console input, keys held) and a request to end. Each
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

// Where drawing goes: display memory, or the off-screen frame of 64000 bytes laid out as it
// is (offset = row * 320 + column), which nothing shows until show_frame copies it.
enum class Surface : uint8_t { display, frame };

// Claims the off-screen frame (the first call only) and copies display memory into it.
void open_frame();

// `count` bytes of the frame from offset `from` into display memory at the same offsets, as
// if each had been stored through video_ptr.
void show_frame(uint16_t from, uint16_t count);

// `count` bytes of `surface` from offset `to` on set to `index`; on the display, as if each
// had been stored through video_ptr. A platform may store several at a time.
void fill(Surface surface, uint16_t to, uint16_t count, uint8_t index);

// A rectangle of a picture: the columns [first, end) of its rows [first_row, first_row +
// rows), each part of the picture. Its pixels (and runs) lie where a pixhdr_picture's are,
// which only the platform knows how to reach.
struct PicturePart {
    const void* pixel_place;  // the picture's pixels, `width` to a row
    const void* runs_place;   // its runs of opaque pixels (a pixhdr_picture's `runs`)
    uint16_t width;
    uint16_t first_row;
    uint16_t rows;
    uint16_t first;
    uint16_t end;
};

// The part's pixels into `surface`: column c of the part's row first_row + j to offset
// to + j * 320 + c - first; with `key` from 0 to 255, the bytes equal to it are left out.
// The part lies on the surface. On the display, what it holds is as if each byte had been
// stored through video_ptr.
void draw_part(Surface surface, const PicturePart& part, uint16_t to, int key);

// The same rectangle by the picture's runs: only the pixels of its runs that lie in the
// part's columns, placed as draw_part places them.
void draw_runs(Surface surface, const PicturePart& part, uint16_t to);

// Rows of up to 8 pixels given as bits (bit 7 the first pixel, in the data segment): of row
// j, the bits of columns [first, end) that are set store `index` at offset
// to + j * 320 + column - first of `surface`, as if through video_ptr on the display.
void draw_bits(Surface surface, uint16_t to, const uint8_t* rows, uint8_t count, uint8_t first, uint8_t end,
               uint8_t index);

// A packed picture's LZ4 block, the `packed_bytes` bytes from byte `from` of what lies at
// `packed_place` (a pixhdr_picture's pixel_place, reached as draw_part reaches pixels),
// unpacked into `surface` from offset `to` on, stopping once `wanted` bytes are written (the
// rows of a picture as wide as the screen, end to end, from its first); `capacity` is the
// picture's bytes, which no match may pass. True when those bytes came out of a sound block.
// Whatever the bytes are, nothing outside [to, to + wanted) is written and nothing outside
// the block read; on false, what was unpacked before the damage stays. On the display, what
// it holds is as if each byte had been stored through video_ptr.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into(Surface surface, uint16_t to, const void* packed_place, uint32_t from, uint32_t packed_bytes,
                 uint32_t wanted, uint32_t capacity);

// The same into the kit's work area at `work_place` (the program's pixhdr_unpack_area, a
// place of pixels that draw_part then draws from): its bytes from 0 to wanted - 1.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into_work(void* work_place, const void* packed_place, uint32_t from, uint32_t packed_bytes,
                      uint32_t wanted, uint32_t capacity);

// INT 10h AX=1017h BX=first CX=count ES:DX=rgb: `count` DAC registers from `first` read
// back as red, green, blue triples of 6-bit values.
void read_dac_block(uint16_t first, uint16_t count, unsigned char* rgb);

// Port 3DAh until bit 3 (vertical retrace) has been clear and is set again: the start of
// the next retrace.
void wait_retrace();

// The BIOS's timer count at 0040:006Ch: ticks since midnight, 18.2 a second.
uint32_t timer_ticks();

// Milliseconds since mode 13h was last set, never stepping back.
uint32_t milliseconds();

// True while the key of set-1 scan code `scan_code` (1 to 127) is held down. The first call
// takes over what the platform needs to see make and break codes.
bool key_held(uint8_t scan_code);

// True once the user asked the program to end. Until the first call the platform ends the
// program as it always has (a DOS break, a closed window); from it on, it only records the
// request, and the console input gives byte 03h (Ctrl+C) to a program waiting for a key.
bool quit_requested();

// Gives back what key_held and quit_requested took over (vectors, handlers), and empties
// the BIOS's key buffer when the keyboard was taken; nothing when nothing was taken.
void release();

// INT 21h AH=0Bh: true (AL=FFh) while a character is waiting.
bool key_waiting();

// INT 21h AH=07h: the next character without echo; waits for one if none is queued.
uint8_t read_key();

}  // namespace pc
