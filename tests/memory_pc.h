// An in-memory PC for tests: the PC services over an emulated machine that the test can
// inspect, with a log of the calls made and keys that arrive after a number of polls.
#pragma once

#include "emulated_pc.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace memory_pc {

emulated_pc::Machine& machine();

// The service calls in order: "set_video_mode 0x13", "load_dac_block 0 16",
// "store x9216" (a run of stores into display memory), "frame x64" (a run of stores into
// the off-screen frame), "open_frame", "show_frame 640 1280" (offset and count; its stores
// follow), "key_waiting x3" (a run of polls), "read_key", "wait_retrace",
// "unpack_into_work 6400" (the bytes a packed picture's unpacking into the work area wants).
const std::vector<std::string>& calls();

// The off-screen frame's bytes.
std::span<const std::uint8_t> frame();

// What vga_milliseconds reads from now on, and a request to end.
void set_milliseconds(std::uint32_t milliseconds);
void request_quit();

// Stores whose offset lies past the 64000 bytes of display memory.
int stores_outside_display();

// The bytes become waiting once the program has tested the status `polls` times.
void keys_arrive_after_polls(int polls, std::vector<std::uint8_t> bytes);

// A fresh machine, log and key schedule.
void reset();

}  // namespace memory_pc
