// pixraw: writes PNGs as HSI Raw pictures that pixhdr reads, all of one run on one palette.
//
// Every input (and the palette file) is read and checked, and the colours reduced, before
// any output is opened, so a refusal leaves nothing behind. The outputs are then written to
// temporary files, and put in place only once all are written: a failure or a signal
// leaves every output as it was.
#include "command_line.h"
#include "files.h"
#include "inputs.h"
#include "output_file.h"
#include "png_import.h"
#include "reduce.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

namespace {

using pixraw::ExitStatus::cannot_convert_input;
using pixraw::ExitStatus::cannot_write_output;
using pixraw::ExitStatus::converted;
using pixraw::ExitStatus::wrong_arguments;

int fail(int status, const std::string& message)
{
    static_cast<void>(std::fprintf(stderr, "pixraw: %s\n", message.c_str()));
    return status;
}

std::string cannot_write(const std::string& path)
{
    return "cannot write " + path + ": " + (errno != 0 ? std::strerror(errno) : "write failed");
}

bool same_name(const std::string& a, const std::string& b)
{
    std::error_code error;
    namespace fs = std::filesystem;
    return fs::weakly_canonical(fs::absolute(a, error), error) == fs::weakly_canonical(fs::absolute(b, error), error) ||
           pixhdr::is_same_file(a.c_str(), b.c_str());
}

// An output that would overwrite an input, the palette file or another output of this run.
std::optional<std::string> clashing_output(const pixraw::CommandLine& line)
{
    for (std::size_t i = 0; i < line.files.size(); ++i) {
        const std::string& output = line.files[i].second;
        for (const auto& pair : line.files)
            if (pixhdr::is_same_file(output.c_str(), pair.first.c_str()))
                return output + " is an input: choose another output name";
        if (line.palette && pixhdr::is_same_file(output.c_str(), line.palette->c_str()))
            return output + " is the palette file: choose another output name";
        for (std::size_t j = 0; j < i; ++j)
            if (same_name(output, line.files[j].second))
                return output + " is named twice as an output";
    }
    return std::nullopt;
}

int write_outputs(const pixraw::CommandLine& line, const pixraw::Reduction& reduction)
{
    std::vector<std::unique_ptr<pixhdr::OutputFile>> outputs;
    for (std::size_t i = 0; i < line.files.size(); ++i) {
        const std::string& path = line.files[i].second;
        errno = 0;
        auto output = pixhdr::OutputFile::open(path.c_str());
        if (!output)
            return fail(cannot_write_output, cannot_write(path));
        const std::vector<std::uint8_t> bytes = pixraw::hsi_raw_file(reduction.pictures[i]);
        if (std::fwrite(bytes.data(), 1, bytes.size(), output->stream()) != bytes.size() || !output->finish())
            return fail(cannot_write_output, cannot_write(path));
        outputs.push_back(std::move(output));
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        errno = 0;
        if (!outputs[i]->commit())
            return fail(cannot_write_output, cannot_write(line.files[i].second));
    }
    return converted;
}

int convert(int argc, char** argv)
{
    const pixraw::Parsed parsed = pixraw::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.line)
        return fail(wrong_arguments, parsed.error);
    const pixraw::CommandLine& line = *parsed.line;
    if (line.help) {
        static_cast<void>(std::printf("%s\n%sSeveral pictures named in one run share one palette. See pixraw(1).\n",
                                        pixraw::usage, pixraw::options_help));
        return converted;
    }

    pixraw::Refused refused;
    const std::optional<pixraw::Settings> settings = pixraw::settings_of(line, refused);
    if (!settings)
        return fail(refused.status, refused.message);

    std::vector<pixraw::Source> sources;
    for (const auto& [input, output] : line.files) {
        auto source = pixraw::read_png_file(input, refused);
        if (!source)
            return fail(refused.status, refused.message);
        sources.push_back(std::move(*source));
    }

    if (const auto clash = clashing_output(line))
        return fail(cannot_write_output, *clash);

    const pixraw::Reduction reduction = pixraw::reduce(sources, *settings);
    if (reduction.pictures.empty())
        return fail(cannot_convert_input, reduction.failure);

    return write_outputs(line, reduction);
}

}  // namespace

int main(int argc, char** argv)
{
    pixhdr::fill_closed_standard_descriptors();
    pixhdr::remove_output_on_fatal_signals();
    try {
        return convert(argc, argv);
    } catch (const std::bad_alloc&) {
        // Whatever was being made: the temporary files are gone with the unwinding.
        return fail(cannot_convert_input, pixraw::out_of_memory);
    }
}
