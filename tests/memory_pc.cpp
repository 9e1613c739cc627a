#include "memory_pc.h"
#include "pc_services.h"
#include "picture_drawing.h"

#include <cstdio>
#include <stdexcept>

namespace memory_pc {

namespace {

// A program that polls this often without a key scheduled would wait forever.
constexpr int polls_before_giving_up = 100000;

struct State {
    emulated_pc::Machine machine;
    std::vector<std::string> calls;
    int outside = 0;
    int polls = 0;
    int arrival_poll = -1;
    std::vector<std::uint8_t> arriving;
    std::uint32_t ticks = 0;
    std::uint32_t milliseconds = 0;
    bool quit = false;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(vga_hardware::display_bytes, 0);
};
State state;

// Consecutive calls of one kind are counted in a single log entry.
void log_repeated(const std::string& name)
{
    const std::string prefix = name + " x";
    if (!state.calls.empty() && state.calls.back().starts_with(prefix)) {
        // "store x9216" gives 9216 after the prefix and becomes "store x9217".
        const int count = std::stoi(state.calls.back().substr(prefix.size()));
        state.calls.back() = prefix + std::to_string(count + 1);
    } else {
        state.calls.push_back(prefix + "1");
    }
}

}  // namespace

emulated_pc::Machine& machine() { return state.machine; }
std::span<const std::uint8_t> frame() { return state.frame; }
void set_milliseconds(std::uint32_t milliseconds) { state.milliseconds = milliseconds; }
void request_quit() { state.quit = true; }
const std::vector<std::string>& calls() { return state.calls; }
int stores_outside_display() { return state.outside; }

void keys_arrive_after_polls(int polls, std::vector<std::uint8_t> bytes)
{
    // Counted from the polls already made: after 5 polls, a 3 here delivers on the eighth. A
    // second call replaces a schedule still pending.
    state.arrival_poll = state.polls + polls;
    state.arriving = std::move(bytes);
}

void reset() { state = State{}; }

}  // namespace memory_pc

namespace pc {

using memory_pc::state;

VideoMemory video_ptr;

void set_video_mode(uint8_t mode)
{
    char entry[32];
    std::snprintf(entry, sizeof entry, "set_video_mode 0x%02X", mode);
    state.calls.emplace_back(entry);
    state.machine.set_video_mode(mode);
}

void load_dac_block(uint16_t first, uint16_t count, const unsigned char* rgb)
{
    state.calls.push_back("load_dac_block " + std::to_string(first) + " " + std::to_string(count));
    state.machine.load_dac_block(first, count, rgb);
}

void VideoMemory::store(uint16_t offset, uint8_t index)
{
    memory_pc::log_repeated("store");
    if (offset >= vga_hardware::display_bytes)
        ++state.outside;
    state.machine.store(offset, index);
}

bool key_waiting()
{
    memory_pc::log_repeated("key_waiting");
    // The keys are queued before the machine is asked, so this same poll can report them.
    if (++state.polls == state.arrival_poll)
        state.machine.queue_key_bytes(state.arriving);
    if (state.polls > memory_pc::polls_before_giving_up && !state.machine.key_waiting())
        throw std::runtime_error("the program waits for a key that never comes");
    return state.machine.key_waiting();
}

// Waits, as DOS does: polls until the scheduled keys come.
uint8_t read_key()
{
    // Asking the machine directly keeps a key that is already there from adding a poll to the log.
    while (!state.machine.key_waiting())
        key_waiting();
    state.calls.emplace_back("read_key");
    return state.machine.read_key();
}

void open_frame()
{
    state.calls.emplace_back("open_frame");
    const auto display = state.machine.display();
    state.frame.assign(display.begin(), display.end());
}

// Logged, then the stores it stands for.
void show_frame(uint16_t from, uint16_t count)
{
    state.calls.push_back("show_frame " + std::to_string(from) + " " + std::to_string(count));
    for (uint16_t i = 0; i < count; ++i)
        video_ptr.store(static_cast<uint16_t>(from + i), state.frame[static_cast<std::size_t>(from + i)]);
}

// A byte of the frame or of display memory; the frame's bytes past its end are counted as
// stores outside it.
void store_into(Surface surface, uint16_t offset, uint8_t index)
{
    if (surface == Surface::display) {
        video_ptr.store(offset, index);
        return;
    }
    memory_pc::log_repeated("frame");
    if (offset >= vga_hardware::display_bytes) {
        ++state.outside;
        return;
    }
    state.frame[offset] = index;
}

// Logged as the stores it stands for.
void fill(Surface surface, uint16_t to, uint16_t count, uint8_t index)
{
    for (uint16_t i = 0; i < count; ++i)
        store_into(surface, static_cast<uint16_t>(to + i), index);
}

// Logged as the stores it stands for.
void draw_part(Surface surface, const PicturePart& part, uint16_t to, int key)
{
    emulated_pc::draw_part(part, to, key, [surface](uint16_t offset, uint8_t index) { store_into(surface, offset, index); });
}

// The surface's bytes from `to` on, stored (and logged) one at a time as the unpacking goes;
// a match reads back what display memory or the frame holds.
struct SurfacePlace {
    Surface surface;
    uint16_t to;
    void store(uint32_t i, uint8_t index) const { store_into(surface, static_cast<uint16_t>(to + i), index); }
    [[nodiscard]] uint8_t load(uint32_t i) const
    {
        const std::size_t offset = std::size_t{to} + i;
        return surface == Surface::display ? state.machine.display()[offset] : state.frame[offset];
    }
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into(Surface surface, uint16_t to, const void* packed_place, uint32_t from, uint32_t packed_bytes,
                 uint32_t wanted, uint32_t capacity)
{
    return emulated_pc::unpack_into(SurfacePlace{surface, to}, to, packed_place, from, packed_bytes, wanted, capacity);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into_work(void* work_place, const void* packed_place, uint32_t from, uint32_t packed_bytes,
                      uint32_t wanted, uint32_t capacity)
{
    state.calls.push_back("unpack_into_work " + std::to_string(wanted));
    return emulated_pc::unpack_into_work(work_place, packed_place, from, packed_bytes, wanted, capacity);
}

void draw_runs(Surface surface, const PicturePart& part, uint16_t to)
{
    emulated_pc::draw_runs(part, to, [surface](uint16_t offset, uint8_t index) { store_into(surface, offset, index); });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
void draw_bits(Surface surface, uint16_t to, const uint8_t* rows, uint8_t count, uint8_t first, uint8_t end,
               uint8_t index)
{
    emulated_pc::draw_bits(to, rows, count, first, end, index,
                           [surface](uint16_t offset, uint8_t value) { store_into(surface, offset, value); });
}

void read_dac_block(uint16_t first, uint16_t count, unsigned char* rgb)
{
    state.calls.push_back("read_dac_block " + std::to_string(first) + " " + std::to_string(count));
    const auto& dac = state.machine.dac();
    for (uint16_t i = 0; i < count; ++i, rgb += 3) {
        const emulated_pc::DacRegister& reg = dac[static_cast<std::size_t>(first + i)];
        rgb[0] = reg.red;
        rgb[1] = reg.green;
        rgb[2] = reg.blue;
    }
}

uint32_t milliseconds()
{
    return state.milliseconds;
}

bool key_held(uint8_t scan_code)
{
    return state.machine.key_held(scan_code);
}

bool quit_requested()
{
    return state.quit;
}

void release() {}

void wait_retrace()
{
    state.calls.emplace_back("wait_retrace");
}

uint32_t timer_ticks()
{
    state.calls.emplace_back("timer_ticks");
    // The first call gives 0 and each later one a tick more, so a loop waiting for time to pass
    // ends.
    return state.ticks++;
}

}  // namespace pc
