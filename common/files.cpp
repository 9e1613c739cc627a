/*
 * Checks paths through the std::filesystem overloads that take an error code, so a failed check
 * comes back as a refusal, false or nothing instead of an exception.
 */
#include "files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace pixhdr {

Refusable<InputFile> open_input(const std::string& path)
{
    // fopen() opens a folder for reading, and only the first read fails.
    std::error_code error;
    // A path that cannot be examined counts as no folder here, and fopen() then supplies the
    // reason.
    if (fs::is_directory(path, error))
        return Refusal{ExitStatus::cannot_open, "cannot open " + path + ": it is a folder"};
    InputFile file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Refusal{ExitStatus::cannot_open, "cannot open " + path + ": " + std::strerror(errno)};
    return file;
}

bool is_same_file(const char* a, const char* b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}

std::optional<std::uint64_t> regular_file_size(const char* path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    const auto size = fs::file_size(path, error);
    // On failure file_size() returns the largest value of its type, so the error is tested first.
    if (error)
        return std::nullopt;
    return size;
}

}  // namespace pixhdr
