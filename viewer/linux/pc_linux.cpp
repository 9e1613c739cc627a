// The PC services on Linux: an emulated PC whose screen is shown in a window, or in the
// terminal where no window can be opened, and whose keys come from there.
#include "emulated_pc.h"
#include "pc_services.h"
#include "screen.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

emulated_pc::Machine machine;  // NOLINT(cert-err58-cpp): out of memory at start-up ends it either way
std::unique_ptr<Screen> screen;

void close_screen()
{
    screen.reset();
}

Screen& the_screen()
{
    if (screen)
        return *screen;
    std::string no_window;
    screen = open_window_screen(no_window);
    if (!screen && ::isatty(STDOUT_FILENO) != 0) {
        std::string no_terminal;
        screen = open_terminal_screen(no_terminal);
        if (!screen)
            no_window += "; " + no_terminal;
    }
    if (!screen) {
        static_cast<void>(std::fprintf(stderr, "pixview: %s\n", no_window.c_str()));
        std::exit(EXIT_FAILURE);
    }
    static_cast<void>(std::atexit(close_screen));  // fails only past 32 handlers
    return *screen;
}

}  // namespace

namespace pc {

VideoMemory video_ptr;

void set_video_mode(uint8_t mode)
{
    Screen& shown = the_screen();
    machine.set_video_mode(mode);
    if (!machine.shows_graphics())
        shown.present(machine);
}

void load_dac_block(uint16_t first, uint16_t count, const unsigned char* rgb)
{
    the_screen();
    machine.load_dac_block(first, count, rgb);
}

void VideoMemory::store(uint16_t offset, uint8_t index)  // NOLINT(readability-convert-member-functions-to-static)
{
    machine.store(offset, index);
}

// Shows what changed, then waits a little for keys, so that a program polling in a tight
// loop costs next to no processor time.
bool key_waiting()
{
    Screen& shown = the_screen();
    if (!machine.key_waiting()) {
        shown.present(machine);
        shown.wait_for_input(machine);
        shown.present(machine);
    }
    return machine.key_waiting();
}

uint8_t read_key()
{
    while (!key_waiting()) {
    }
    return machine.read_key();
}

}  // namespace pc
