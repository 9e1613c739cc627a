/*
 * Turns key presses into the bytes that a DOS program reads from the console, and turns such a
 * byte back into a scan code. Keys that type no printable character are looked up in a table;
 * printable ones are worked out from the modifiers. Both ways give a Bytes, which is empty when
 * the key delivers nothing. No state is kept between calls.
 */
#include "dos_keys.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace dos_keys {

namespace {

struct KeyBytes {
    Key key;
    bool extended;  // cppcheck-suppress unusedStructMember ; read through the found entry
    std::uint8_t code;  // character code, or scan code of an extended key
};

// Searched by key, so the order of entries is free; a key left out gives no bytes.
constexpr KeyBytes key_table[] = {
    {Key::enter, false, 13},     {Key::escape, false, 27},    {Key::backspace, false, 8},
    {Key::tab, false, 9},        {Key::back_tab, true, 0x0F}, {Key::up, true, 0x48},       {Key::down, true, 0x50},
    {Key::left, true, 0x4B},     {Key::right, true, 0x4D},    {Key::home, true, 0x47},
    {Key::end, true, 0x4F},      {Key::insert, true, 0x52},   {Key::del, true, 0x53},
    {Key::page_up, true, 0x49},  {Key::page_down, true, 0x51}, {Key::f1, true, 0x3B},
    {Key::f2, true, 0x3C},       {Key::f3, true, 0x3D},       {Key::f4, true, 0x3E},
    {Key::f5, true, 0x3F},       {Key::f6, true, 0x40},       {Key::f7, true, 0x41},
    {Key::f8, true, 0x42},       {Key::f9, true, 0x43},       {Key::f10, true, 0x44},
    {Key::f11, true, 0x85},      {Key::f12, true, 0x86},
};

// The US layout's Shift row: the character above each unshifted one.
constexpr std::string_view unshifted_symbols = "`1234567890-=[]\\;',./";
// Must keep the length and order of unshifted_symbols, because a position found there is the index
// here: '2' at position 2 gives '@'.
constexpr std::string_view shifted_symbols = "~!@#$%^&*()_+{}|:\"<>?";

char shifted(char c)
{
    const auto at = unshifted_symbols.find(c);
    return at == std::string_view::npos ? c : shifted_symbols[at];
}

}  // namespace

Bytes Bytes::extended(std::uint8_t scan_code)
{
    Bytes bytes;
    bytes.bytes_[0] = 0;
    bytes.bytes_[1] = scan_code;
    // A count of 2 keeps the leading 0 in view(), which marks the scan code after it as an
    // extended key's.
    bytes.count_ = 2;
    return bytes;
}

Bytes for_key(Key key)
{
    const auto* entry = std::ranges::find(key_table, key, &KeyBytes::key);
    if (entry == std::end(key_table))
        return {};
    return entry->extended ? Bytes::extended(entry->code) : Bytes(entry->code);
}

Bytes for_character(char unshifted, Modifiers modifiers)
{
    if (unshifted < ' ' || unshifted > '~')
        return {};
    const bool letter = unshifted >= 'a' && unshifted <= 'z';
    // Tested before Shift and Caps Lock, so Ctrl+Shift+C is still 3. With any other character Ctrl
    // changes nothing.
    if (letter && modifiers.ctrl)
        return Bytes(static_cast<std::uint8_t>(unshifted - 'a' + 1));
    // Shift and Caps Lock cancel out: both together give the lower-case letter again.
    if (letter && modifiers.shift != modifiers.caps_lock)
        return Bytes(static_cast<std::uint8_t>(unshifted - 'a' + 'A'));
    if (!letter && modifiers.shift)
        return Bytes(static_cast<std::uint8_t>(shifted(unshifted)));
    return Bytes(static_cast<std::uint8_t>(unshifted));
}

std::uint8_t scan_code_of_character(std::uint8_t character)
{
    // A to Z as the keyboard's rows have them.
    static constexpr std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    switch (character) {
    case 27: return 0x01;
    case 8: case 127: return 0x0E;  // Backspace, as terminals send it either way
    case 9: return 0x0F;
    case 13: return 0x1C;
    case ' ': return 0x39;
    // The 0 key follows 9 in its row; the sum for digits below would give it 0x01, which is
    // Escape.
    case '0': return 0x0B;
    default: break;
    }
    if (character >= '1' && character <= '9')
        return static_cast<std::uint8_t>(0x02 + (character - '1'));
    if (character >= 'a' && character <= 'z')
        return letters[character - 'a'];
    if (character >= 'A' && character <= 'Z')
        return letters[character - 'A'];
    // For example 3 (Ctrl+C) gives letters[2], 0x2E, the same as 'c' and 'C'.
    if (character >= 1 && character <= 26)  // Ctrl with a letter
        return letters[character - 1];
    return 0;
}

}  // namespace dos_keys
