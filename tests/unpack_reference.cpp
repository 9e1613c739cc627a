// unpack.h's unpack_block over blocks from standard input, for unpack_far_cpu_test.py, which
// compares the DOS unpacker's target with this one's: each case is a 32-bit little-endian
// target size, block size and fill byte, then the block; for each it writes one byte, 1
// when the block unpacked, then the target's bytes (those it did not write keep the fill).
#include "unpack.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

bool read_word(std::uint32_t& word)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, stdin) != 4)
        return false;
    word = bytes[0] | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    return true;
}

}  // namespace

int main()
{
    std::uint32_t target_size = 0;
    std::uint32_t block_size = 0;
    std::uint32_t fill = 0;
    while (read_word(target_size) && read_word(block_size) && read_word(fill)) {
        std::vector<std::uint8_t> block(block_size);
        if (std::fread(block.data(), 1, block.size(), stdin) != block.size())
            return 1;
        std::vector<std::uint8_t> target(target_size, static_cast<std::uint8_t>(fill));
        unpack::Buffer buffer{target.data()};
        const bool ok = unpack::unpack_block(unpack::Bytes{block.data()}, 0, block_size, buffer, target_size);
        std::fputc(ok ? 1 : 0, stdout);
        std::fwrite(target.data(), 1, target.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
