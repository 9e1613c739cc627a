#include "terminal_keys.h"

#include "dos_keys.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace terminal_keys {

namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t ctrl_c = 0x03;

// Longer than any key's sequence: what grows past it is not one.
constexpr std::size_t longest_sequence = 16;

using dos_keys::Key;

void put(Keys& keys, dos_keys::Bytes bytes)
{
    keys.dos_bytes.insert(keys.dos_bytes.end(), bytes.view().begin(), bytes.view().end());
}

std::optional<Key> key_for_letter(char letter)
{
    switch (letter) {
    case 'A': return Key::up;
    case 'B': return Key::down;
    case 'C': return Key::right;
    case 'D': return Key::left;
    case 'H': return Key::home;
    case 'F': return Key::end;
    case 'P': return Key::f1;
    case 'Q': return Key::f2;
    case 'R': return Key::f3;
    case 'S': return Key::f4;
    case 'Z': return Key::back_tab;
    default: return std::nullopt;
    }
}

// ESC [ n ~ as VT220-style terminals send it.
std::optional<Key> key_for_number(int number)
{
    switch (number) {
    case 1: case 7: return Key::home;
    case 2: return Key::insert;
    case 3: return Key::del;
    case 4: case 8: return Key::end;
    case 5: return Key::page_up;
    case 6: return Key::page_down;
    case 11: return Key::f1;
    case 12: return Key::f2;
    case 13: return Key::f3;
    case 14: return Key::f4;
    case 15: return Key::f5;
    case 17: return Key::f6;
    case 18: return Key::f7;
    case 19: return Key::f8;
    case 20: return Key::f9;
    case 21: return Key::f10;
    case 23: return Key::f11;
    case 24: return Key::f12;
    default: return std::nullopt;
    }
}

// The key a complete sequence stands for. Modifier parameters (ESC [ 1 ; 5 A) are ignored:
// DOS has no Ctrl+arrow either through this service.
std::optional<Key> key_for_sequence(const std::string& sequence)
{
    if (sequence.size() == 3 && sequence[1] == 'O')
        return key_for_letter(sequence[2]);
    if (sequence.size() == 4 && sequence[1] == '[' && sequence[2] == '[' && sequence[3] >= 'A' &&
        sequence[3] <= 'E')  // the Linux console's F1 to F5
        return static_cast<Key>(static_cast<int>(Key::f1) + (sequence[3] - 'A'));
    if (sequence.size() < 3 || sequence[1] != '[')
        return std::nullopt;
    const char final = sequence.back();
    if (final == '~') {
        int number = 0;  // stays 0 when no digits come: no key has that number
        std::from_chars(sequence.data() + 2, sequence.data() + sequence.size(), number);
        return key_for_number(number);
    }
    return key_for_letter(final);
}

// Parameter, intermediate and final bytes: what may follow ESC [ or ESC O in a sequence.
bool continues_sequence(std::uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

bool is_complete(const std::string& sequence)
{
    if (sequence.size() < 3)
        return false;
    if (sequence[1] == 'O')
        return true;
    if (sequence[2] == '[')  // ESC [ [ letter
        return sequence.size() == 4;
    const auto last = static_cast<unsigned char>(sequence.back());
    return last >= 0x40 && last <= 0x7E;  // a CSI sequence's final byte
}

}  // namespace

Keys Parser::feed(std::span<const std::uint8_t> bytes)
{
    Keys keys;
    for (const std::uint8_t byte : bytes)
        take(byte, keys);
    return keys;
}

Keys Parser::timed_out()
{
    Keys keys;
    give_as_typed(keys);  // a lone Escape, or Alt with [ or O: keys all the same
    return keys;
}

void Parser::take(std::uint8_t byte, Keys& keys)
{
    if (byte == ctrl_c) {
        // A break ends the program at once, whatever came before it.
        sequence_.clear();
        keys.break_pressed = true;
        return;
    }
    if (!sequence_.empty()) {
        const bool introduced = sequence_.size() > 1 || byte == '[' || byte == 'O';
        if (introduced && continues_sequence(byte) && sequence_.size() < longest_sequence) {
            sequence_ += static_cast<char>(byte);
            if (is_complete(sequence_))
                finish_sequence(keys);
            return;
        }
        // Escape, then an ordinary key (Alt held, or typed quickly), or a sequence that turns
        // out not to be one: the keys so far as typed, then this byte as a key of its own.
        give_as_typed(keys);
    }
    switch (byte) {
    case escape: sequence_ = static_cast<char>(byte); break;
    case 0x7F: put(keys, dos_keys::for_key(Key::backspace)); break;  // what most terminals send for it
    case '\r': put(keys, dos_keys::for_key(Key::enter)); break;
    default: keys.dos_bytes.push_back(byte); break;
    }
}

void Parser::finish_sequence(Keys& keys)
{
    if (const auto key = key_for_sequence(sequence_)) {
        put(keys, dos_keys::for_key(*key));
        sequence_.clear();
    } else {
        give_as_typed(keys);  // a key DOS has no code for: still a key
    }
}

void Parser::give_as_typed(Keys& keys)
{
    if (sequence_.empty())
        return;
    put(keys, dos_keys::for_key(Key::escape));
    keys.dos_bytes.insert(keys.dos_bytes.end(), sequence_.begin() + 1, sequence_.end());
    sequence_.clear();
}

}  // namespace terminal_keys
