// pixraw: writes a PNG as an HSI Raw picture that pixhdr reads.
//
// The whole picture is decoded and checked before the output is opened, so a refused PNG
// leaves nothing behind; the output is then written in one piece, or removed.
#include "files.h"
#include "png_import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

enum ExitStatus : int {
    converted = 0,
    wrong_arguments = 1,
    cannot_open_input = 2,
    cannot_convert_input = 3,
    cannot_write_output = 4,
};

int fail(ExitStatus status, const std::string& message)
{
    static_cast<void>(std::fprintf(stderr, "pixraw: %s\n", message.c_str()));
    return status;
}

bool write_whole(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail(wrong_arguments, "usage: pixraw <input.png> <output.raw>");
    const char* input_path = argv[1];
    const char* output_path = argv[2];

    std::error_code error;
    if (std::filesystem::is_directory(input_path, error))
        return fail(cannot_open_input, std::string("cannot open ") + input_path + ": it is a folder");
    std::FILE* input = std::fopen(input_path, "rb");
    if (input == nullptr)
        return fail(cannot_open_input, std::string("cannot open ") + input_path + ": " + std::strerror(errno));
    const pixraw::Import imported = pixraw::import_png(input);
    static_cast<void>(std::fclose(input));  // read only; everything has been read
    if (!imported.picture)
        return fail(cannot_convert_input, std::string(input_path) + ": " + imported.refusal.reason);

    if (pixhdr::is_same_file(output_path, input_path))
        return fail(cannot_write_output, std::string(output_path) + " is the input: choose another output name");
    errno = 0;
    if (!write_whole(output_path, pixraw::hsi_raw_file(*imported.picture))) {
        const int cause = errno;
        pixhdr::remove_partial_output(output_path);
        return fail(cannot_write_output, std::string("cannot write ") + output_path + ": " +
                                             (cause != 0 ? std::strerror(cause) : "write failed"));
    }
    return converted;
}
