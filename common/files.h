// The files that the command-line tools are given: opened for reading with the one line
// that says why not, and checks on what they name.
#pragma once

#include "refusal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace pixhdr {

struct FileCloser {
    void operator()(std::FILE* file) const { static_cast<void>(std::fclose(file)); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// `path` opened for binary reading, or the refusal (status cannot_open) that names it and
// the reason: "cannot open <path>: it is a folder", or the system's words.
Refusable<InputFile> open_input(const std::string& path);

// Adds to `bytes` (a std::string or a vector of bytes) what `in` holds, until `bytes` has
// `limit` of them or the file ends; false when a read fails. In blocks, so that a small file
// takes little memory, and a pipe is read once from where it is.
template <typename Bytes>
bool read_up_to(std::FILE* in, Bytes& bytes, std::size_t limit)
{
    constexpr std::size_t block = std::size_t{64} << 10;
    while (bytes.size() < limit) {
        const std::size_t wanted = std::min(block, limit - bytes.size());
        const std::size_t have = bytes.size();
        bytes.resize(have + wanted);
        const std::size_t got = std::fread(bytes.data() + have, 1, wanted, in);
        bytes.resize(have + got);
        if (got < wanted)
            break;
    }
    return std::ferror(in) == 0;
}

// True when both paths name one file, through symbolic or hard links too.
bool is_same_file(const char* a, const char* b);

// The size of a regular file; nothing for a pipe, a device or what cannot be measured.
std::optional<std::uint64_t> regular_file_size(const char* path);

}  // namespace pixhdr
