// Any bytes a terminal may send, as the key parser receives them: it never fails; unless
// Ctrl+C came, every input gives DOS at least one byte (any key ends the viewer's wait);
// Ctrl+C is a break wherever it comes; and how the bytes are split across reads changes
// nothing.
#include "terminal_keys.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

terminal_keys::Keys parse(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> splits)
{
    terminal_keys::Parser parser;
    terminal_keys::Keys all;
    const auto take = [&all](const terminal_keys::Keys& keys) {
        all.dos_bytes.insert(all.dos_bytes.end(), keys.dos_bytes.begin(), keys.dos_bytes.end());
        all.break_pressed = all.break_pressed || keys.break_pressed;
    };
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t length = splits.empty() ? bytes.size() : 1 + splits[i % splits.size()] % 8;
        const std::size_t end = std::min(bytes.size(), at + length);
        take(parser.feed(bytes.subspan(at, end - at)));
        at = end;
    }
    take(parser.timed_out());
    if (parser.waiting_for_more())
        std::abort();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first bytes say where reads end; the rest is what the terminal sent.
    const std::size_t split_bytes = data[0] % 8;
    if (size < 1 + split_bytes)
        return 0;
    const std::span<const std::uint8_t> splits(data + 1, split_bytes);
    const std::span<const std::uint8_t> typed(data + 1 + split_bytes, size - 1 - split_bytes);
    if (typed.empty())
        return 0;

    const terminal_keys::Keys whole = parse(typed, {});
    const terminal_keys::Keys split = parse(typed, splits);
    if (whole.dos_bytes != split.dos_bytes || whole.break_pressed != split.break_pressed)
        std::abort();
    const bool has_ctrl_c = std::ranges::find(typed, std::uint8_t{0x03}) != typed.end();
    if (whole.break_pressed != has_ctrl_c)
        std::abort();
    if (!has_ctrl_c && whole.dos_bytes.empty())
        std::abort();
    return 0;
}
