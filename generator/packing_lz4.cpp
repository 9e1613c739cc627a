// PACK pictures packed by the packer, over liblz4's high-compression mode.
#include "packing.h"

#include "pack.h"

namespace pixhdr {

std::optional<std::vector<std::uint8_t>> packed_pixels(std::span<const std::uint8_t> pixels, int width, int height)
{
    return packer::pack(pixels, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

const char* packing_missing()
{
    return "";
}

}  // namespace pixhdr
