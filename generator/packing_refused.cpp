// Where the packer is not built (liblz4 was not found), PACK is refused.
#include "packing.h"

namespace pixhdr {

std::optional<std::vector<std::uint8_t>> packed_pixels(std::span<const std::uint8_t> /*pixels*/, int /*width*/,
                                                       int /*height*/)
{
    return std::nullopt;
}

const char* packing_missing()
{
    return "PACK needs the packer, which was not built (it needs liblz4)";
}

}  // namespace pixhdr
