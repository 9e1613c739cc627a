#include "inputs.h"

#include "palette_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace pixraw {

std::optional<Settings> settings_of(const CommandLine& line, Refused& refused)
{
    Settings settings = line.settings;
    if (!line.palette)
        return settings;
    PaletteFile palette = read_palette_file(*line.palette);
    if (!palette.colours) {
        refused = {palette.status, palette.message};
        return std::nullopt;
    }
    if (settings.transparent && palette.colours->size() < 2) {
        refused = {wrong_arguments, "--transparent needs a palette of 2 colours or more: index 0 is kept for the "
                                    "transparent pixels"};
        return std::nullopt;
    }
    settings.palette = std::move(palette.colours);
    return settings;
}

std::optional<Source> read_png_file(const std::string& path, Refused& refused)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        refused = {cannot_open_input, "cannot open " + path + ": it is a folder"};
        return std::nullopt;
    }
    std::FILE* input = std::fopen(path.c_str(), "rb");
    if (input == nullptr) {
        refused = {cannot_open_input, "cannot open " + path + ": " + std::strerror(errno)};
        return std::nullopt;
    }
    std::optional<Source> source = read_png(path, input, refused);
    static_cast<void>(std::fclose(input));  // read only; everything has been read
    return source;
}

std::optional<Source> read_png(const std::string& path, std::FILE* in, Refused& refused)
{
    Import imported = import_png(in);
    if (!imported.source)
        refused = {cannot_convert_input, path + ": " + imported.refusal.reason};
    return std::move(imported.source);
}

}  // namespace pixraw
