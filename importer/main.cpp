// pixraw: writes pictures as HSI Raw pictures that pixhdr reads, all of one run on one palette.
//
// Every input (and the palette file) is read and checked, and the colours reduced, before
// any output is opened (pixraw.h's convert), so a refusal leaves nothing behind. The outputs are then written to
// temporary files, and put in place only once all are written: a failure or a signal
// leaves every output as it was.
#include "files.h"
#include "output_file.h"
#include "palette_writer.h"
#include "pixraw.h"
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

// Every file this run writes: the pictures, in order, then the --save-palette file.
std::vector<std::string> output_names(const pixraw::CommandLine& line)
{
    std::vector<std::string> names;
    for (const auto& pair : line.files)
        names.push_back(pair.second);
    if (line.save_palette)
        names.push_back(*line.save_palette);
    return names;
}

// An output that would overwrite an input, the palette file or another output of this run.
std::optional<Refusal> clashing_output(const pixraw::CommandLine& line)
{
    const std::vector<std::string> outputs = output_names(line);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& output = outputs[i];
        for (const auto& pair : line.files)
            if (pixhdr::is_same_file(output.c_str(), pair.first.c_str()))
                return Refusal{ExitStatus::cannot_write, output + " is an input: choose another output name"};
        if (line.palette && pixhdr::is_same_file(output.c_str(), line.palette->c_str()))
            return Refusal{ExitStatus::cannot_write, output + " is the palette file: choose another output name"};
        for (std::size_t j = 0; j < i; ++j)
            if (same_output(output, outputs[j]))
                return Refusal{ExitStatus::cannot_write, output + " is named twice as an output"};
    }
    return std::nullopt;
}

// `bytes` into a new OutputFile for `path`, finished but not yet in place; nothing when it
// cannot be written, with errno saying why.
std::unique_ptr<pixhdr::OutputFile> written(const std::string& path, const void* bytes, std::size_t size)
{
    errno = 0;
    auto output = pixhdr::OutputFile::open(path.c_str());
    if (!output || std::fwrite(bytes, 1, size, output->stream()) != size || !output->finish()) {
        const int error = errno;
        output.reset();  // its temporary file goes, which must not change what errno says
        errno = error;
        return nullptr;
    }
    return output;
}

int write_outputs(const pixraw::CommandLine& line, const std::vector<pixraw::Converted>& pictures)
{
    const std::vector<std::string> names = output_names(line);
    std::vector<std::unique_ptr<pixhdr::OutputFile>> outputs;
    for (std::size_t i = 0; i < line.files.size(); ++i) {
        const std::vector<std::uint8_t> bytes = pixraw::hsi_raw_file(pictures[i].picture);
        outputs.push_back(written(names[i], bytes.data(), bytes.size()));
        if (!outputs.back())
            return fail(cannot_write(names[i]));
    }
    if (line.save_palette) {
        // The pictures share one palette: the first one's is theirs.
        const std::string text = pixraw::palette_file_text(
            pictures.front().picture.palette, *pixraw::palette_format_of(*line.save_palette), *line.save_palette);
        outputs.push_back(written(*line.save_palette, text.data(), text.size()));
        if (!outputs.back())
            return fail(cannot_write(*line.save_palette));
    }
    // All of them take their places together, or none does.
    std::vector<pixhdr::OutputFile*> finished;
    finished.reserve(outputs.size());
    for (const auto& output : outputs)
        finished.push_back(output.get());
    std::size_t failed = 0;
    errno = 0;
    if (!pixhdr::OutputFile::commit_all(finished, failed))
        return fail(cannot_write(names[failed]));
    return static_cast<int>(ExitStatus::done);
}

int run(int argc, char** argv)
{
    const pixhdr::Refusable<pixraw::CommandLine> parsed =
        pixraw::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed)
        return fail(parsed.refusal());
    const pixraw::CommandLine& line = *parsed;
    if (line.help) {
        static_cast<void>(std::printf("%s\n%s%sSeveral pictures named in one run share one palette. See pixraw(1).\n",
                                        pixraw::usage, pixraw::options_help, pixraw::output_options_help));
        return static_cast<int>(ExitStatus::done);
    }

    if (const auto clash = clashing_output(line))
        return fail(*clash);
    // A picture larger than the screen is noted once the run has succeeded.
    std::vector<std::string> inputs;
    for (const auto& pair : line.files)
        inputs.push_back(pair.first);
    const pixhdr::Refusable<std::vector<pixraw::Converted>> pictures = pixraw::convert(inputs, line);
    if (!pictures)
        return fail(pictures.refusal());

    const int status = write_outputs(line, *pictures);
    if (status == static_cast<int>(ExitStatus::done))
        for (const pixraw::Converted& picture : *pictures)
            if (!picture.note.empty())
                static_cast<void>(std::fprintf(stderr, "pixraw: %s\n", picture.note.c_str()));
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    pixhdr::fill_closed_standard_descriptors();
    pixhdr::remove_output_on_fatal_signals();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Whatever was being made: the temporary files are gone with the unwinding.
        return fail({ExitStatus::cannot_convert, pixraw::out_of_memory});
    }
}
