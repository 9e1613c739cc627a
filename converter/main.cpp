// pixhdr: converts an HSI Raw picture into a C header.
//
// One straight pass: validate the whole input header and palette before the output is
// opened, then stream the pixels row by row. Every failure prints one line on standard
// error, the usage banner on standard output, and ends with its own status.
#include "conversion.h"
#include "files.h"
#include "header_writer.h"
#include "output_file.h"
#include "pixhdr_messages.h"
#include "refusal.h"
#include "usage_banner.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

using pixhdr::ExitStatus;

constexpr std::size_t input_buffer_size = std::size_t{256} * 1024;

// The output once it is open, so that a failure can take back a partial file.
std::unique_ptr<pixhdr::OutputFile> output;

[[noreturn]] void print_usage_and_exit(ExitStatus status)
{
    const auto style = pixhdr::rule_style_for_locale(pixhdr::character_locale_name());
    // Nothing is left to report a console that cannot be written to.
    static_cast<void>(std::fputs(pixhdr::usage_banner(style).c_str(), stdout));
    std::exit(static_cast<int>(status));
}

[[noreturn]] void fail(ExitStatus status, const char* message)
{
    output.reset();  // a partly written output must not look like a finished header
    static_cast<void>(std::fprintf(stderr, "%s\n", message));
    print_usage_and_exit(status);
}

// Rows are read one at a time; a large buffer of the stream's own turns them into few
// reads (glibc takes the size only together with a buffer: given none, it reads 4 KiB at a
// time).
char input_buffer[input_buffer_size];

pixhdr::InputFile open_input(const char* path)
{
    pixhdr::Refusable<pixhdr::InputFile> opened = pixhdr::open_input(path);
    if (!opened)
        return nullptr;  // the converter's own message says it
    pixhdr::InputFile input = std::move(*opened);
    static_cast<void>(std::setvbuf(input.get(), input_buffer, _IOFBF, sizeof input_buffer));
    return input;
}

}  // namespace

int main(int argc, char** argv)
{
    pixhdr::fill_closed_standard_descriptors();
    pixhdr::remove_output_on_fatal_signals();
    if (argc < 2)
        print_usage_and_exit(ExitStatus::wrong_arguments);
    const char* input_path = argv[1];
    const char* output_path = argc >= 3 ? argv[2] : nullptr;

    const pixhdr::InputFile opened = open_input(input_path);
    if (!opened)
        fail(ExitStatus::cannot_open, pixhdr::messages::cannot_open_input);
    std::FILE* input = opened.get();

    const auto head = pixhdr::read_picture_head(input, pixhdr::regular_file_size(input_path));
    if (!head)
        fail(ExitStatus::cannot_convert, pixhdr::messages::invalid_hsi_raw);

    if (output_path == nullptr || pixhdr::is_same_file(output_path, input_path))
        fail(ExitStatus::cannot_write, pixhdr::messages::cannot_open_output);
    output = pixhdr::OutputFile::open(output_path);
    if (!output)
        fail(ExitStatus::cannot_write, pixhdr::messages::cannot_open_output);

    pixhdr::HeaderWriter writer(output->stream());
    writer.write_preamble(head->header, head->palette);
    static_cast<void>(std::fputs("\n\nConverting... ", stdout));
    static_cast<void>(std::fflush(stdout));

    switch (pixhdr::convert_rows(input, head->header, writer)) {
    // A read that fails has no message of its own: the input cannot be converted all the same.
    case pixhdr::RowsResult::input_ended:
    case pixhdr::RowsResult::read_failed: fail(ExitStatus::cannot_convert, pixhdr::messages::invalid_hsi_raw);
    case pixhdr::RowsResult::write_failed: fail(ExitStatus::cannot_write, pixhdr::messages::cannot_write_output);
    case pixhdr::RowsResult::written: break;
    }

    if (!writer.finish() || !output->commit())
        fail(ExitStatus::cannot_write, pixhdr::messages::cannot_write_output);
    output.reset();
    return static_cast<int>(ExitStatus::done);
}
