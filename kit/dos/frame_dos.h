// The off-screen frame on a real PC, shared by pc_dos.cpp (which draws into it and shows it)
// and frame_dos.cpp (which reserves it and opens it), kept apart so that a program links
// the frame's memory only when it calls vga_double_buffer.
#pragma once

#include <stdint.h>

namespace pc {

// The frame's segment once it is open, else 0.
extern uint16_t frame_segment;

}  // namespace pc
