// The PC services on Linux: an emulated PC whose screen is shown in a window, or in the
// terminal where no window can be opened, and whose keys come from there.
#include "emulated_pc.h"
#include "pc_services.h"
#include "screen.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>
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
        // Named as the program is: pixview, or the user's own program over the kit.
        static_cast<void>(std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, no_window.c_str()));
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

void fill_display(uint8_t index)
{
    for (uint16_t offset = 0; offset < vga_hardware::display_bytes; ++offset)
        machine.store(offset, index);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
void draw_pixels(const void* pixel_place, uint32_t from, uint16_t to, uint16_t count, int key)
{
    const auto* pixels = static_cast<const unsigned char*>(pixel_place) + from;
    for (uint16_t i = 0; i < count; ++i)
        if (pixels[i] != key)
            machine.store(static_cast<uint16_t>(to + i), pixels[i]);
}

// The screen is shown at each retrace, 70 times a second in mode 13h, as a VGA scans it
// out: a program that draws a frame and waits for the retrace sees it whole.
void wait_retrace()
{
    using clock = std::chrono::steady_clock;
    constexpr auto frame = std::chrono::nanoseconds(1'000'000'000 / 70);
    const auto since_start = clock::now().time_since_epoch();
    std::this_thread::sleep_for(frame - since_start % frame);
    the_screen().present(machine);
}

// The BIOS counts 1193182 / 65536 ticks a second (about 18.2) from midnight.
uint32_t timer_ticks()
{
    // One reading of the clock gives both the second and its fraction, so that the count
    // cannot step back where a second turns.
    const auto now = std::chrono::system_clock::now();
    const std::time_t whole = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&whole, &local);
    const std::uint64_t seconds = static_cast<std::uint64_t>(local.tm_hour) * 3600 +
                                  static_cast<std::uint64_t>(local.tm_min) * 60 + static_cast<std::uint64_t>(local.tm_sec);
    const auto fraction = std::chrono::duration_cast<std::chrono::microseconds>(
                              now - std::chrono::system_clock::from_time_t(whole))
                              .count();
    const std::uint64_t micros = seconds * 1'000'000 + static_cast<std::uint64_t>(fraction);
    return static_cast<uint32_t>(micros * 1193182 / 65536 / 1'000'000);
}

}  // namespace pc
