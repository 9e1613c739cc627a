/*
 * Carries a picture through the tools' libraries without temporary files. Bytes or a path become a
 * Source, scaled() and reduced() turn that into a Picture by the Options that read_options made,
 * and the last functions turn the Picture into the contents of files. In-memory input goes through
 * reading(), which gives the libraries the FILE stream they expect. The functions that decode,
 * scale and reduce turn a std::bad_alloc into a refusal, while those that make files let it reach
 * the caller.
 */
#include "bridge.h"

#include "conversion.h"  // pixhdr's, from the converter's library
#include "files.h"
#include "header_writer.h"
#include "image_import.h"
#include "palette_file.h"
#include "palette_writer.h"
#include "resample.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

namespace studio {

namespace {

// The result of fclose can be dropped because these streams are only read, so no buffered output
// can be lost.
struct Closer {
    void operator()(std::FILE* file) const { static_cast<void>(std::fclose(file)); }
};
using Stream = std::unique_ptr<std::FILE, Closer>;

// Bytes in memory as a stream to read (an empty one has a byte of its own to point at).
Stream reading(std::span<const std::uint8_t> bytes)
{
    // Static, because the stream keeps pointing at it after this function returns. fmemopen may
    // reject a size of 0, so an empty input is opened as one byte, which is then read away; the
    // next read finds the end.
    static const std::uint8_t nothing = 0;
    void* data = const_cast<std::uint8_t*>(bytes.empty() ? &nothing : bytes.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast): opened "rb", never written
    // The stream reads the caller's bytes in place, so they must outlive it.
    Stream stream(fmemopen(data, bytes.empty() ? 1 : bytes.size(), "rb"));
    if (!stream)
        throw std::bad_alloc();
    if (bytes.empty())
        static_cast<void>(std::fgetc(stream.get()));  // at its end from the start
    return stream;
}

pixhdr::Refusal no_memory()
{
    return {pixhdr::ExitStatus::cannot_convert, pixraw::out_of_memory};
}

}  // namespace

pixhdr::Refusable<pixraw::Source> decode_picture(std::span<const std::uint8_t> file, const std::string& name)
{
    try {
        // Inside the try, as opening the stream can throw std::bad_alloc just as the import can.
        const Stream in = reading(file);
        return pixraw::import_picture(in.get(), name);
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
}

pixhdr::Refusable<pixraw::Source> read_picture(const std::string& path)
{
    try {
        pixhdr::Refusable<pixhdr::InputFile> input = pixhdr::open_input(path);
        if (!input)
            return input.refusal();
        return pixraw::import_picture(input->get(), path);  // read only: closing it afterwards loses nothing
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
}

namespace {

// The palette that --palette names: vga, or the file the page sent by that name. No name
// reaches the file system.
pixhdr::Refusable<std::vector<pixraw::Colour>> palette_named(const std::string& name, const PaletteFile* sent)
{
    if (name == "vga")
        return pixraw::read_palette_file(name);
    // The name must match exactly: if the options ask for a.pal and the bytes sent are those of
    // b.pal, this refuses rather than apply the wrong colours.
    if (sent == nullptr || sent->name != name)
        return pixhdr::Refusal{pixhdr::ExitStatus::cannot_open, "cannot open " + name + ": pick the palette file again"};
    try {
        const Stream in = reading(sent->bytes);
        return pixraw::read_palette(in.get(), sent->name);
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
}

}  // namespace

pixhdr::Refusable<Options> read_options(const std::vector<std::string>& arguments, const PaletteFile* palette)
{
    pixhdr::Refusable<pixraw::CommandLine> line = pixraw::parse_options(arguments, "pixraw(1)");
    if (!line)
        return line.refusal();
    // The picture arrives apart from the arguments, so a bare word among them is refused; the
    // message gives the first one.
    if (!line->names.empty())
        return pixhdr::Refusal{pixhdr::ExitStatus::wrong_arguments, "unknown option " + line->names.front() +
                                                                       ": see pixraw(1)"};
    if (line->save_palette || line->help)
        return pixhdr::Refusal{pixhdr::ExitStatus::wrong_arguments, "pixstudio offers the palette as a download"};
    // A named palette replaces these settings with ones built from its colours, so they are tested
    // only after that step. Testing them sooner could refuse settings that the palette would have
    // replaced.
    pixhdr::Refusable<pixraw::Settings> settings = line->settings;
    if (line->palette) {
        pixhdr::Refusable<std::vector<pixraw::Colour>> colours = palette_named(*line->palette, palette);
        if (!colours)
            return colours.refusal();
        settings = pixraw::settings_with(*line, std::move(*colours));
    }
    if (!settings)
        return settings.refusal();
    // The line is moved last, since settings_with still needs it above. Later steps must take the
    // settings from here, where a named palette has been applied.
    return Options{std::move(*line), std::move(*settings)};
}

pixhdr::Refusable<pixraw::Source> scaled(const pixraw::Source& source, const Options& options, const std::string& name)
{
    try {
        return pixraw::scale_source(source, options.line.scaling, name);
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
}

pixhdr::Refusable<pixraw::Picture> reduced(const pixraw::Source& scaled, const Options& options)
{
    try {
        // The reduction works on a list of pictures; one goes in, and the front of the result is
        // taken as its counterpart.
        pixhdr::Refusable<std::vector<pixraw::Picture>> pictures = pixraw::reduce({scaled}, options.settings);
        if (!pictures)
            return pictures.refusal();
        pixraw::Picture picture = std::move(pictures->front());
        return picture;
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
}

std::vector<std::uint8_t> raw_file(const pixraw::Picture& picture)
{
    return pixraw::hsi_raw_file(picture);
}

// Makes the raw file's bytes and reads them back with pixhdr's own reader, so the header is
// derived from the same bytes that raw_file gives.
std::string header_file(const pixraw::Picture& picture)
{
    const std::vector<std::uint8_t> raw = raw_file(picture);
    const Stream in = reading(raw);
    const std::optional<pixhdr::PictureHead> head = pixhdr::read_picture_head(in.get(), raw.size());
    // The bytes were made just above, so a failure here is a disagreement between the two
    // libraries and not bad input: hence an exception and no refusal.
    if (!head)
        throw std::logic_error("pixraw's picture is not one pixhdr reads");

    // open_memstream sets these two when the stream is flushed or closed, and the buffer may move
    // as it grows, so neither is used before fclose.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr)
        throw std::bad_alloc();
    bool written = false;
    {
        // The block ends the writer's life while its stream is still open. The rows are read from
        // the same stream as the head, so the head has to be read first.
        pixhdr::HeaderWriter writer(out);
        writer.write_preamble(head->header, head->palette);
        written = pixhdr::convert_rows(in.get(), head->header, writer) == pixhdr::RowsResult::written &&
                  writer.finish();
    }
    const bool closed = std::fclose(out) == 0;
    // Taken over only after fclose has settled the pointer, and before the test below, so that the
    // buffer is freed when that throws too.
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    if (!written || !closed)
        throw std::bad_alloc();  // memory is all that a stream in memory can run out of
    // The string copies the text before the buffer is freed.
    return {text, size};
}

std::string palette_file(const pixraw::Picture& picture, const std::string& name)
{
    // A name whose format is not recognised gets the JASC format.
    const auto format = pixraw::palette_format_of(name);
    return pixraw::palette_file_text(picture.palette, format.value_or(pixraw::PaletteFormat::jasc), name);
}

std::string pixraw_line(const pixhdr::Refusal& refusal)
{
    return "pixraw: " + refusal.message;
}

}  // namespace studio
