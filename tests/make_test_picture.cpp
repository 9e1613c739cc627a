// Writes an HSI Raw test picture whose every pixel tells where it came from:
//   make_test_picture <width> <height> <colours> <output.raw>
// Pixel (x, y) holds (x * 7 + y * 13) % 256, palette entry i holds 8-bit values that
// scale to (i % 64, (i / 2) % 64, 63 - i % 64).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void put_be16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: make_test_picture <width> <height> <colours> <output.raw>\n", stderr);
        return 1;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int colours = std::atoi(argv[3]);

    std::vector<std::uint8_t> raw = {'m', 'h', 'w', 'a', 'n', 'h'};
    for (const int word : {4, width, height, colours, 72, 72, 100})
        put_be16(raw, word);
    raw.resize(32, 0);
    for (int i = 0; i < colours; ++i)
        for (const int six_bit : {i % 64, i / 2 % 64, 63 - i % 64})
            raw.push_back(static_cast<std::uint8_t>(six_bit << 2));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raw.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) % 256));

    std::FILE* out = std::fopen(argv[4], "wb");
    if (out == nullptr || std::fwrite(raw.data(), 1, raw.size(), out) != raw.size() || std::fclose(out) != 0) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
