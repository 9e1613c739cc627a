// The packing of PACK pictures' pixels (the layout of packed_pixels.h). Two builds of it:
// through the packer (liblz4) where it is built, and one that refuses PACK where it is not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixhdr {

// The pixels of a picture `width` by `height`, rows top first, packed as one block; nothing
// where this build cannot pack.
std::optional<std::vector<std::uint8_t>> packed_pixels(std::span<const std::uint8_t> pixels, int width, int height);

// Why this build cannot pack, in a phrase; empty where it can.
const char* packing_missing();

}  // namespace pixhdr
