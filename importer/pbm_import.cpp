#include "pbm_import.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pixraw {

namespace {

// One row of `row.size()` bytes from `body` at `at`, stored as it is or run-length coded
// with ByteRun1 (a count byte n: n + 1 bytes follow as they are, or 1 - n copies of the next
// byte; -128 is nothing). A run may not go past the row's end.
bool read_row(std::span<const std::uint8_t> body, std::size_t& at, bool compressed, std::span<std::uint8_t> row)
{
    if (!compressed) {
        if (body.size() - at < row.size())
            return false;
        std::memcpy(row.data(), body.data() + at, row.size());
        at += row.size();
        return true;
    }
    std::size_t filled = 0;
    while (filled < row.size()) {
        if (at >= body.size())
            return false;
        const auto count = static_cast<std::int8_t>(body[at++]);
        if (count == -128)
            continue;
        if (count >= 0) {
            const std::size_t length = static_cast<std::size_t>(count) + 1;
            if (length > row.size() - filled || body.size() - at < length)
                return false;
            std::memcpy(row.data() + filled, body.data() + at, length);
            at += length;
            filled += length;
        } else {
            const auto length = static_cast<std::size_t>(1 - count);
            if (length > row.size() - filled || at >= body.size())
                return false;
            std::memset(row.data() + filled, body[at++], length);
            filled += length;
        }
    }
    return true;
}

}  // namespace

SDL_Surface* decode_pbm(const SdlImage& sdl, std::span<const std::uint8_t> file, const ImageFacts& facts,
                        std::string& error)
{
    const auto width = static_cast<int>(facts.size.width);
    const auto height = static_cast<int>(facts.size.height);
    SDL_Surface* surface = sdl.create_surface(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
    if (surface == nullptr) {
        error = "Out of memory";
        return nullptr;
    }
    const std::span<const std::uint8_t> body = file.subspan(facts.pixels_at, facts.pixels_bytes);
    std::vector<std::uint8_t> row(facts.size.width + (facts.size.width & 1));  // rows are an even length
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        if (!read_row(body, at, facts.compressed, row)) {
            error = "its pixels end before its last row, or a run goes past a row's end";
            sdl.free_surface(surface);
            return nullptr;
        }
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    row.data(), facts.size.width);
    }
    return surface;
}

}  // namespace pixraw
