// File checks that the command-line tools share.
#pragma once

#include <cstdint>
#include <optional>

namespace pixhdr {

// True when both paths name one file, through symbolic or hard links too.
bool is_same_file(const char* a, const char* b);

// The size of a regular file; nothing for a pipe, a device or what cannot be measured.
std::optional<std::uint64_t> regular_file_size(const char* path);

}  // namespace pixhdr
