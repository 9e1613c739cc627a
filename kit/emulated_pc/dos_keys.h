// What the DOS console input delivers for a key: a character code, or for an extended key
// two bytes, 0 and then the key's PC scan code.
#pragma once

#include <cstdint>
#include <span>

namespace dos_keys {

enum class Key {
    enter, escape, backspace, tab, back_tab,  // back_tab: Shift+Tab
    up, down, left, right, home, end, insert, del, page_up, page_down,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool caps_lock = false;
};

class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::uint8_t character) : bytes_{character, 0}, count_(1) {}
    static Bytes extended(std::uint8_t scan_code);
    std::span<const std::uint8_t> view() const { return {bytes_, count_}; }
    bool empty() const { return count_ == 0; }

private:
    std::uint8_t bytes_[2] = {0, 0};
    std::size_t count_ = 0;
};

// A key that is not a character.
Bytes for_key(Key key);

// A key that types a character, given as the ASCII character it types without Shift on a
// US layout ('a', '1', '/'). Ctrl with a letter gives 1 to 26; Shift (or Caps Lock for
// letters) gives the shifted character. Nothing for characters outside printable ASCII.
Bytes for_character(char unshifted, Modifiers modifiers);

// The set-1 scan code of the key that gives the console byte `character` on a US layout (a
// letter in either case or with Ctrl, a digit, Space, Enter, Escape, Tab, Backspace), or 0.
std::uint8_t scan_code_of_character(std::uint8_t character);

}  // namespace dos_keys
