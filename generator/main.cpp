// pixhdr-source: what the CMake functions run at build time to make a picture's sources.
//
//   pixhdr-source header <picture> <header> [-- <pixraw option>...]
//     pixhdr's own header for the picture, byte for byte what pixhdr writes.
//   pixhdr-source source <picture> <name> <data source> [palette | member <group>]
//                 [frames <width> <height> <count>] [runs] [packed] [-- <pixraw option>...]
//     The picture's named sources: the data source (C where it ends in .c, else C++) and
//     <name>.h beside it (picture_source.h), and for a sheet in C that is not packed
//     <name>_frames.inc, its frames for any compiler; those two are replaced only when their
//     text changes.
//
// The picture is an HSI Raw file, or any picture pixraw reads, converted here with the
// options (picture_input.h). Every failure is one line on standard error naming the picture,
// status 1; the outputs are then as they were. A picture larger than the screen is noted in
// one line, but a sprite sheet's (scaling it would spoil its frames) and a palette group's.
#include "files.h"
#include "header_writer.h"
#include "hsi_raw.h"
#include "output_file.h"
#include "pixhdr_messages.h"
#include "picture_input.h"
#include "packing.h"
#include "picture_source.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: pixhdr-source header <picture> <header> [-- <pixraw option>...]\n"
    "       pixhdr-source source <picture> <name> <data source> [palette | member <group>]\n"
    "                     [frames <width> <height> <count>] [runs] [packed] [-- <pixraw option>...]\n";

// Outputs that cannot be opened or written, in pixhdr's words.
using pixhdr::messages::cannot_open_output;
using pixhdr::messages::cannot_write_output;
using pixhdr::not_whole_hsi_raw;

int say(const std::string& line)
{
    static_cast<void>(std::fprintf(stderr, "pixhdr: %s\n", line.c_str()));
    return EXIT_FAILURE;
}

int cannot_make(const std::string& output, const std::string& picture, const std::string& reason)
{
    return say("cannot make " + output + " from " + picture + ": " + reason);
}

int usage_error()
{
    static_cast<void>(std::fputs(usage, stderr));
    return EXIT_FAILURE;
}

// A frame's side, 1 up to the largest side of a picture.
std::optional<int> side(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || ptr != end || value < 1 || value > pixhdr::raw_largest_side)
        return std::nullopt;
    return value;
}

int write_header(const std::string& picture, const std::string& header, const std::vector<std::string>& options)
{
    pixhdr::Refusable<pixhdr::OpenedPicture> opened = pixhdr::open_picture(picture, options);
    if (!opened)
        return cannot_make(header, picture, opened.refusal().message);
    if (pixhdr::is_same_file(header.c_str(), picture.c_str()))
        return cannot_make(header, picture, cannot_open_output);
    const std::unique_ptr<pixhdr::OutputFile> output = pixhdr::OutputFile::open(header.c_str());
    if (!output)
        return cannot_make(header, picture, cannot_open_output);

    const pixhdr::RawHeader& head = opened->picture.header;
    pixhdr::HeaderWriter writer(output->stream());
    writer.write_preamble(head, opened->picture.palette);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(head.width));
    for (int y = 0; y < head.height; ++y) {
        if (!opened->rows->next(row))
            return cannot_make(header, picture, not_whole_hsi_raw);
        writer.write_row(row, y + 1 == head.height);
        if (writer.failed())
            return cannot_make(header, picture, cannot_write_output);
    }
    if (!writer.finish() || !output->commit())
        return cannot_make(header, picture, cannot_write_output);
    if (const auto note = pixhdr::larger_than_screen_note(picture, *opened))
        say(*note);
    return EXIT_SUCCESS;
}

std::optional<std::string> file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the file at `path` holds exactly `text`, read a block at a time.
bool holds_text(const std::filesystem::path& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> block(std::size_t{1} << 16);
    std::size_t at = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > text.size() - at || text.compare(at, got, block.data(), got) != 0)
            return false;
        at += got;
    }
    return in.eof() && at == text.size();
}

// `text` into a new OutputFile for `path`, finished but not yet in place.
std::unique_ptr<pixhdr::OutputFile> written(const std::string& path, const std::string& text)
{
    auto output = pixhdr::OutputFile::open(path.c_str());
    if (!output || std::fwrite(text.data(), 1, text.size(), output->stream()) != text.size() || !output->finish())
        return nullptr;
    return output;
}

int write_sources(const std::string& picture, const std::string& source, const pixhdr::SourceRequest& request,
                  const std::vector<std::string>& options)
{
    pixhdr::Refusable<pixhdr::OpenedPicture> opened = pixhdr::open_picture(picture, options);
    if (!opened)
        return cannot_make(source, picture, opened.refusal().message);
    const pixhdr::RawHeader& head = opened->picture.header;
    int frames = 0;
    if (request.frames) {
        const pixhdr::Refusable<int> kept = pixhdr::frames_kept(head.width, head.height, *request.frames, picture);
        if (!kept)
            return say(kept.refusal().message);
        frames = *kept;
    }

    if (request.packed && *pixhdr::packing_missing() != '\0')
        return cannot_make(source, picture, pixhdr::packing_missing());

    const std::unique_ptr<pixhdr::OutputFile> data = pixhdr::OutputFile::open(source.c_str());
    if (!data)
        return cannot_make(source, picture, cannot_open_output);
    bool rows_ended = false;
    long long packed_bytes = 0;
    std::string frames_text;
    pixhdr::PictureRows* rows = request.kind == pixhdr::SourceKind::palette ? nullptr : opened->rows.get();
    if (!pixhdr::write_data_source(data->stream(), request, opened->picture, rows, frames, rows_ended, &packed_bytes,
                                   &frames_text))
        return cannot_make(source, picture, rows_ended ? not_whole_hsi_raw : cannot_write_output);
    if (!data->finish())
        return cannot_make(source, picture, cannot_write_output);

    // The declarations are replaced only when their text changes, so that new pixels
    // rebuild no source that includes them; and so is a sheet's file of frames.
    const std::filesystem::path folder = std::filesystem::path(source).parent_path();
    const std::string declarations = (folder / (request.name + ".h")).string();
    const std::string text = pixhdr::declarations_text(request, opened->picture, frames, packed_bytes);
    std::vector<pixhdr::OutputFile*> outputs{data.get()};
    std::vector<std::string> names{source};
    std::unique_ptr<pixhdr::OutputFile> header;
    if (file_text(declarations) != text) {
        header = written(declarations, text);
        if (!header)
            return cannot_make(declarations, picture, cannot_write_output);
        outputs.push_back(header.get());
        names.push_back(declarations);
    }
    std::unique_ptr<pixhdr::OutputFile> frames_file;
    if (pixhdr::has_frames_source(request)) {
        const std::string frames_source = (folder / pixhdr::frames_source_name(request.name)).string();
        if (!holds_text(frames_source, frames_text)) {
            frames_file = written(frames_source, frames_text);
            if (!frames_file)
                return cannot_make(frames_source, picture, cannot_write_output);
            outputs.push_back(frames_file.get());
            names.push_back(frames_source);
        }
    }
    std::size_t failed = 0;
    if (!pixhdr::OutputFile::commit_all(outputs, failed))
        return cannot_make(names[failed], picture, cannot_write_output);

    if (request.kind == pixhdr::SourceKind::picture && !request.frames)
        if (const auto note = pixhdr::larger_than_screen_note(picture, *opened))
            say(*note);
    return EXIT_SUCCESS;
}

int run(const std::vector<std::string>& args)
{
    // The pixraw options follow "--".
    std::vector<std::string> words = args;
    std::vector<std::string> options;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == "--") {
            options.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
            words.resize(i);
            break;
        }
    if (words.size() == 3 && words[0] == "header")
        return write_header(words[1], words[2], options);
    if (words.size() < 4 || words[0] != "source")
        return usage_error();

    pixhdr::SourceRequest request;
    const std::string& picture = words[1];
    request.name = words[2];
    const std::string& source = words[3];
    request.language = std::filesystem::path(source).extension() == ".c" ? pixhdr::SourceLanguage::c
                                                                          : pixhdr::SourceLanguage::cxx;
    for (std::size_t i = 4; i < words.size();) {
        if (words[i] == "palette" && request.kind == pixhdr::SourceKind::picture) {
            request.kind = pixhdr::SourceKind::palette;
            i += 1;
        } else if (words[i] == "member" && request.kind == pixhdr::SourceKind::picture && i + 1 < words.size()) {
            request.kind = pixhdr::SourceKind::member;
            request.group = words[i + 1];
            i += 2;
        } else if (words[i] == "runs" && request.kind != pixhdr::SourceKind::palette && !request.runs) {
            request.runs = true;
            i += 1;
        } else if (words[i] == "packed" && request.kind != pixhdr::SourceKind::palette && !request.packed) {
            request.packed = true;
            i += 1;
        } else if (words[i] == "frames" && !request.frames && i + 3 < words.size()) {
            const auto width = side(words[i + 1]);
            const auto height = side(words[i + 2]);
            if (!width || !height)
                return usage_error();
            request.frames = pixhdr::FrameCut{*width, *height, words[i + 3]};
            i += 4;
        } else {
            return usage_error();
        }
    }
    return write_sources(picture, source, request, options);
}

}  // namespace

int main(int argc, char** argv)
{
    pixhdr::fill_closed_standard_descriptors();
    pixhdr::remove_output_on_fatal_signals();
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        return say("out of memory");
    }
}
