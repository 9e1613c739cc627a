// The PC services on Linux: an emulated PC whose screen is shown in a window, or in the
// terminal where no window can be opened, and whose keys come from there.
//
// The screen is shown at each retrace (70 a second, as a VGA scans mode 13h out), when the
// off-screen frame is shown, and while the program polls or waits for a key. Polling never
// waits, so that a game's loop runs at the retrace's pace; only a program that does nothing
// between its polls (pixview waiting for a key) is made to wait a little at each, so that
// it costs next to no processor time.
#include "emulated_pc.h"
#include "pc_services.h"
#include "picture_drawing.h"
#include "screen.h"

#include <unistd.h>

#include <algorithm>
#include <array>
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

using clock = std::chrono::steady_clock;

// Polls in a row with nothing drawn or waited for between them after which each poll waits
// up to `idle_wait_ms` for input, and how long waiting for a key waits at a time.
constexpr int idle_polls_before_waiting = 2;
constexpr int idle_wait_ms = 10;
constexpr int key_wait_ms = 20;
constexpr auto retrace_period = std::chrono::nanoseconds(1'000'000'000 / 70);

emulated_pc::Machine machine;  // NOLINT(cert-err58-cpp): out of memory at start-up ends it either way
std::unique_ptr<Screen> screen;
std::array<std::uint8_t, vga_hardware::display_bytes> frame{};
clock::time_point opened = clock::now();  // NOLINT(cert-err58-cpp): the clock does not throw
clock::time_point last_present;  // NOLINT(cert-err58-cpp): the clock does not throw
int idle_polls = 0;
bool quit_watched = false;  // the program has asked vga_quit_requested
bool quit_asked = false;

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

void present()
{
    the_screen().present(machine);
    last_present = clock::now();
}

// A program that has not asked whether to end is ended as a DOS break ends one; one that
// asks is told, and a wait for a key ends with Ctrl+C's byte, as DOS's console gives it.
void take_input(int wait_ms)
{
    if (!the_screen().take_input(machine, wait_ms))
        return;
    if (!quit_watched)
        std::exit(EXIT_SUCCESS);
    if (!quit_asked) {
        quit_asked = true;
        const std::uint8_t ctrl_c = 0x03;
        machine.queue_key_bytes({&ctrl_c, 1});
    }
}

// The program did something besides polling.
void busy()
{
    idle_polls = 0;
}

}  // namespace

namespace pc {

VideoMemory video_ptr;

void set_video_mode(uint8_t mode)
{
    busy();
    Screen& shown = the_screen();
    machine.set_video_mode(mode);
    if (mode == vga_hardware::mode_320x200x256)
        opened = clock::now();
    if (!machine.shows_graphics())
        shown.present(machine);
}

void load_dac_block(uint16_t first, uint16_t count, const unsigned char* rgb)
{
    busy();
    the_screen();
    machine.load_dac_block(first, count, rgb);
}

void read_dac_block(uint16_t first, uint16_t count, unsigned char* rgb)
{
    const auto& dac = machine.dac();
    for (uint16_t i = 0; i < count; ++i, rgb += 3) {
        const emulated_pc::DacRegister& reg = dac[static_cast<std::size_t>(first + i)];
        rgb[0] = reg.red;
        rgb[1] = reg.green;
        rgb[2] = reg.blue;
    }
}

void VideoMemory::store(uint16_t offset, uint8_t index)  // NOLINT(readability-convert-member-functions-to-static)
{
    busy();
    machine.store(offset, index);
}

void open_frame()
{
    const auto display = machine.display();
    std::copy(display.begin(), display.end(), frame.begin());
}

// The retrace has just begun: the frame is shown at once.
void show_frame(uint16_t from, uint16_t count)
{
    busy();
    for (uint16_t i = 0; i < count && from + i < vga_hardware::display_bytes; ++i)
        machine.store(static_cast<uint16_t>(from + i), frame[static_cast<std::size_t>(from + i)]);
    present();
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
void fill(Surface surface, uint16_t to, uint16_t count, uint8_t index)
{
    busy();
    for (uint16_t i = 0; i < count && to + i < vga_hardware::display_bytes; ++i) {
        const auto offset = static_cast<uint16_t>(to + i);
        if (surface == Surface::frame)
            frame[offset] = index;
        else
            machine.store(offset, index);
    }
}

// A byte of the frame or of display memory.
void store_into(Surface surface, uint16_t offset, uint8_t index)
{
    if (offset >= vga_hardware::display_bytes)
        return;
    if (surface == Surface::frame)
        frame[offset] = index;
    else
        machine.store(offset, index);
}

void draw_part(Surface surface, const PicturePart& part, uint16_t to, int key)
{
    busy();
    emulated_pc::draw_part(part, to, key, [surface](uint16_t offset, uint8_t index) { store_into(surface, offset, index); });
}

void draw_runs(Surface surface, const PicturePart& part, uint16_t to)
{
    busy();
    emulated_pc::draw_runs(part, to, [surface](uint16_t offset, uint8_t index) { store_into(surface, offset, index); });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
void draw_bits(Surface surface, uint16_t to, const uint8_t* rows, uint8_t count, uint8_t first, uint8_t end,
               uint8_t index)
{
    busy();
    emulated_pc::draw_bits(to, rows, count, first, end, index,
                           [surface](uint16_t offset, uint8_t value) { store_into(surface, offset, value); });
}

// The surface's bytes from `to` on, one at a time; a match reads back what they hold.
struct SurfacePlace {
    Surface surface;
    uint16_t to;
    void store(uint32_t i, uint8_t index) const  // NOLINT(bugprone-easily-swappable-parameters): unpack::Stores's
    {
        const auto offset = static_cast<uint16_t>(to + i);
        if (surface == Surface::frame)
            frame[offset] = index;
        else
            machine.store(offset, index);
    }
    [[nodiscard]] uint8_t load(uint32_t i) const
    {
        const std::size_t offset = std::size_t{to} + i;
        return surface == Surface::frame ? frame[offset] : machine.display()[offset];
    }
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into(Surface surface, uint16_t to, const void* packed_place, uint32_t from, uint32_t packed_bytes,
                 uint32_t wanted, uint32_t capacity)
{
    busy();
    return emulated_pc::unpack_into(SurfacePlace{surface, to}, to, packed_place, from, packed_bytes, wanted, capacity);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into_work(void* work_place, const void* packed_place, uint32_t from, uint32_t packed_bytes,
                      uint32_t wanted, uint32_t capacity)
{
    return emulated_pc::unpack_into_work(work_place, packed_place, from, packed_bytes, wanted, capacity);
}

// Shows what changed, at most at the retrace's pace while the program is busy between its
// polls; never waits unless the program does nothing but poll.
bool key_waiting()
{
    the_screen();
    if (!machine.key_waiting()) {
        ++idle_polls;
        const bool idle = idle_polls > idle_polls_before_waiting;
        if (idle || clock::now() - last_present >= retrace_period)
            present();
        take_input(idle ? idle_wait_ms : 0);
        if (idle)
            present();
    }
    return machine.key_waiting();
}

uint8_t read_key()
{
    the_screen();
    while (!machine.key_waiting()) {
        present();
        take_input(key_wait_ms);
    }
    return machine.read_key();
}

// The screen is shown at each retrace, 70 times a second in mode 13h, as a VGA scans it
// out: a program that draws a frame and waits for the retrace sees it whole.
void wait_retrace()
{
    busy();
    const auto since_start = clock::now().time_since_epoch();
    std::this_thread::sleep_for(retrace_period - since_start % retrace_period);
    present();
    take_input(0);
}

uint32_t milliseconds()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - opened).count());
}

bool key_held(uint8_t scan_code)
{
    take_input(0);
    return machine.key_held(scan_code);
}

bool quit_requested()
{
    if (!quit_watched) {
        quit_watched = true;
        the_screen().report_ending_signals();
    }
    take_input(0);
    return quit_asked;
}

// Nothing taken over here: the keys held are let go, as the keyboard is given back.
void release()
{
    machine.release_all_keys();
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
