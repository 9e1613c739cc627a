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
#include "refusal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using pixhdr::ExitStatus;
using pixhdr::Refusal;

int fail(const Refusal& refusal)
{
    return pixhdr::report("pixraw", refusal);
}

Refusal cannot_write(const std::string& path)
{
    return {ExitStatus::cannot_write, "cannot write " + path + ": " + (errno != 0 ? std::strerror(errno) : "write failed")};
}

// Two names of one output: the same file once links are followed (a dangling link names the
// file it would make), or two hard links of one file.
bool same_output(const std::string& a, const std::string& b)
{
    return pixhdr::output_target(a.c_str()) == pixhdr::output_target(b.c_str()) ||
           pixhdr::is_same_file(a.c_str(), b.c_str());
}

// An output that would overwrite an input, the palette file or another output of this run.
std::optional<Refusal> clashing_output(const pixraw::CommandLine& line)
{
    for (std::size_t i = 0; i < line.files.size(); ++i) {
        const std::string& output = line.files[i].second;
        for (const auto& pair : line.files)
            if (pixhdr::is_same_file(output.c_str(), pair.first.c_str()))
                return Refusal{ExitStatus::cannot_write, output + " is an input: choose another output name"};
        if (line.palette && pixhdr::is_same_file(output.c_str(), line.palette->c_str()))
            return Refusal{ExitStatus::cannot_write, output + " is the palette file: choose another output name"};
        for (std::size_t j = 0; j < i; ++j)
            if (same_output(output, line.files[j].second))
                return Refusal{ExitStatus::cannot_write, output + " is named twice as an output"};
    }
    return std::nullopt;
}

int write_outputs(const pixraw::CommandLine& line, const std::vector<pixraw::Picture>& pictures)
{
    std::vector<std::unique_ptr<pixhdr::OutputFile>> outputs;
    for (std::size_t i = 0; i < line.files.size(); ++i) {
        const std::string& path = line.files[i].second;
        errno = 0;
        auto output = pixhdr::OutputFile::open(path.c_str());
        if (!output)
            return fail(cannot_write(path));
        const std::vector<std::uint8_t> bytes = pixraw::hsi_raw_file(pictures[i]);
        if (std::fwrite(bytes.data(), 1, bytes.size(), output->stream()) != bytes.size() || !output->finish())
            return fail(cannot_write(path));
        outputs.push_back(std::move(output));
    }
    // All of them take their places together, or none does.
    std::vector<pixhdr::OutputFile*> finished;
    finished.reserve(outputs.size());
    for (const auto& output : outputs)
        finished.push_back(output.get());
    std::size_t failed = 0;
    errno = 0;
    if (!pixhdr::OutputFile::commit_all(finished, failed))
        return fail(cannot_write(line.files[failed].second));
    return static_cast<int>(ExitStatus::done);
}

int convert(int argc, char** argv)
{
    const pixhdr::Refusable<pixraw::CommandLine> parsed =
        pixraw::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed)
        return fail(parsed.refusal());
    const pixraw::CommandLine& line = *parsed;
    if (line.help) {
        static_cast<void>(std::printf("%s\n%sSeveral pictures named in one run share one palette. See pixraw(1).\n",
                                        pixraw::usage, pixraw::options_help));
        return static_cast<int>(ExitStatus::done);
    }

    const pixhdr::Refusable<pixraw::Settings> settings = pixraw::settings_of(line);
    if (!settings)
        return fail(settings.refusal());

    std::vector<pixraw::Source> sources;
    for (const auto& [input, output] : line.files) {
        pixhdr::Refusable<pixraw::Source> source = pixraw::read_picture_file(input);
        if (!source)
            return fail(source.refusal());
        sources.push_back(std::move(*source));
    }

    if (const auto clash = clashing_output(line))
        return fail(*clash);

    const pixhdr::Refusable<std::vector<pixraw::Picture>> pictures = pixraw::reduce(sources, *settings);
    if (!pictures)
        return fail(pictures.refusal());

    return write_outputs(line, *pictures);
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
        return fail({ExitStatus::cannot_convert, pixraw::out_of_memory});
    }
}
