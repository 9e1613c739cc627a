#include "files.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace pixhdr {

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
    if (error)
        return std::nullopt;
    return size;
}

}  // namespace pixhdr
