// The packer's sizes and the unpacker's time on one picture's pixels, for bench/pack_bench.py,
// which builds it with the packer (packer/pack.cpp) and liblz4:
//
//   pack_sizes <pixels> <width> <height> <repeat> <band rows>...
//   pack_sizes <pixels> <width> <height> --write <packed>
//
// <pixels> holds width * height bytes, rows top first. For each band layout it prints
// one line: the rows to a band, the packed bytes, and the median time in nanoseconds of
// unpacking the whole picture band by band through a work area of one band into a
// picture-sized target, as a draw does (<repeat> runs). A last line, "copy 0 <ns>", gives
// the median time of copying the unpacked pixels into the same target. With --write, the
// first <height> rows are packed whole, as a PACK picture is, into the file <packed>.
#include "pack.h"
#include "unpack.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: pack_sizes <pixels> <width> <height> <repeat> <band rows>...\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> pixels{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto width = static_cast<std::uint32_t>(std::atoi(argv[2]));
    const auto height = static_cast<std::uint32_t>(std::atoi(argv[3]));
    if (std::strcmp(argv[4], "--write") == 0) {
        if (pixels.size() < std::size_t{width} * height)
            return 1;
        std::vector<std::uint8_t> rows(pixels.begin(), pixels.begin() + std::ptrdiff_t{width} * height);
        const std::vector<std::uint8_t> packed = packer::pack(rows, width, height);
        std::ofstream(argv[5], std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
        return 0;
    }
    const int repeat = std::max(1, std::atoi(argv[4]));
    for (int a = 5; a < argc; ++a) {
        const auto band_rows = static_cast<std::uint32_t>(std::atoi(argv[a]));
        const std::vector<std::uint8_t> packed = packer::pack(pixels, width, height, band_rows);
        const unpack::Bytes source{packed.data()};
        const auto size = static_cast<std::uint32_t>(packed.size());
        std::vector<std::uint8_t> work(std::size_t{std::min(band_rows, height)} * width);
        std::vector<std::uint8_t> target(pixels.size());
        unpack::Buffer buffer{work.data()};
        std::vector<long long> times;
        for (int r = 0; r < repeat; ++r) {
            const auto start = std::chrono::steady_clock::now();
            unpack::Layout layout;
            if (!unpack::read_layout(source, size, height, layout))
                return 2;
            for (std::uint32_t band = 0; band < layout.bands; ++band) {
                if (!unpack::unpack_band(source, size, layout, width, height, band, buffer))
                    return 2;
                std::memcpy(target.data() + std::size_t{band} * layout.band_rows * width, work.data(),
                            std::size_t{unpack::band_height(layout, height, band)} * width);
            }
            times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start).count());
        }
        if (target != pixels)
            return 3;
        std::nth_element(times.begin(), times.begin() + repeat / 2, times.end());
        std::printf("%u %zu %lld\n", band_rows, packed.size(), times[static_cast<std::size_t>(repeat / 2)]);
    }
    std::vector<std::uint8_t> target(pixels.size());
    std::vector<long long> times;
    for (int r = 0; r < repeat; ++r) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), pixels.data(), pixels.size());
        asm volatile("" : : "r"(target.data()) : "memory");  // the copy is used
        times.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + repeat / 2, times.end());
    std::printf("copy 0 %lld\n", times[static_cast<std::size_t>(repeat / 2)]);
    return 0;
}
