#include "memory_pc.h"
#include "pc_services.h"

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
};
State state;

// Consecutive calls of one kind are counted in a single log entry.
void log_repeated(const std::string& name)
{
    const std::string prefix = name + " x";
    if (!state.calls.empty() && state.calls.back().starts_with(prefix)) {
        const int count = std::stoi(state.calls.back().substr(prefix.size()));
        state.calls.back() = prefix + std::to_string(count + 1);
    } else {
        state.calls.push_back(prefix + "1");
    }
}

}  // namespace

emulated_pc::Machine& machine() { return state.machine; }
const std::vector<std::string>& calls() { return state.calls; }
int stores_outside_display() { return state.outside; }

void keys_arrive_after_polls(int polls, std::vector<std::uint8_t> bytes)
{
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
    if (offset >= vga::display_bytes)
        ++state.outside;
    state.machine.store(offset, index);
}

bool key_waiting()
{
    memory_pc::log_repeated("key_waiting");
    if (++state.polls == state.arrival_poll)
        state.machine.queue_key_bytes(state.arriving);
    if (state.polls > memory_pc::polls_before_giving_up && !state.machine.key_waiting())
        throw std::runtime_error("the program waits for a key that never comes");
    return state.machine.key_waiting();
}

uint8_t read_key()
{
    state.calls.emplace_back("read_key");
    return state.machine.read_key();
}

}  // namespace pc
