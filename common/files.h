// The files that the command-line tools are given: opened for reading with the one line
// that says why not, and checks on what they name.
#pragma once

#include "refusal.h"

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

// True when both paths name one file, through symbolic or hard links too.
bool is_same_file(const char* a, const char* b);

// The size of a regular file; nothing for a pipe, a device or what cannot be measured.
std::optional<std::uint64_t> regular_file_size(const char* path);

}  // namespace pixhdr
