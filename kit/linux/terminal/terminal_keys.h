// Keys typed in a terminal in raw mode, turned into what the DOS console input delivers:
// characters as typed, and the escape sequences of arrows, Home, End, Insert, Delete,
// Page Up/Down, F1 to F12 and Shift+Tab as 0 followed by the PC scan code. Every key gives
// at least one byte: a sequence with no DOS code gives Escape and its characters. Ctrl+C
// is a break, whatever comes before it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace terminal_keys {

struct Keys {
    std::vector<std::uint8_t> dos_bytes;
    bool break_pressed = false;  // Ctrl+C
};

class Parser {
public:
    // Bytes as the terminal sent them; a sequence may end in a later call.
    Keys feed(std::span<const std::uint8_t> bytes);

    // True while an Escape has come that may start a sequence.
    bool waiting_for_more() const { return !sequence_.empty(); }

    // No more bytes came in time: a lone Escape is the Escape key, and an unfinished
    // sequence the keys it is made of (Alt+[ is Escape, then [).
    Keys timed_out();

private:
    void take(std::uint8_t byte, Keys& keys);
    void finish_sequence(Keys& keys);
    void give_as_typed(Keys& keys);  // the sequence so far: Escape, then its characters

    std::string sequence_;  // from the Escape on
};

}  // namespace terminal_keys
