// PNG: read as a stream by libpng, which checks its header, its chunks and their checksums.
#include "png_import.h"

#include "format_support.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>

namespace pixraw {

namespace {

using namespace format_support;

constexpr png_alloc_size_t largest_chunk = png_alloc_size_t{8} << 20;
constexpr png_uint_32 most_ancillary_chunks = 1000;

// The file's first bytes, already read, then the rest of its stream (if it has one).
struct Input {
    Bytes first;
    std::size_t at = 0;
    std::FILE* rest = nullptr;
};

void read_data(png_structp png, png_bytep to, std::size_t length)
{
    auto* input = static_cast<Input*>(png_get_io_ptr(png));
    const std::size_t taken = std::min(length, input->first.size() - input->at);
    if (taken > 0)
        std::memcpy(to, input->first.data() + input->at, taken);
    input->at += taken;
    if (taken == length)
        return;
    if (input->rest == nullptr || std::fread(to + taken, 1, length - taken, input->rest) != length - taken)
        png_error(png, input->rest != nullptr && std::ferror(input->rest) != 0 ? "a read of it failed"
                                                                             : "it ends before its last pixel");
}

// libpng reports errors by longjmp. Each function that calls into it while it may do so
// keeps only plain locals, so that the jump skips no destructor; the C++ objects live in
// the caller.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[200] = "";
};

void on_error(png_structp png, png_const_charp message)
{
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    static_cast<void>(std::snprintf(reader->message, sizeof reader->message, "%s", message));
    png_longjmp(png, 1);
}

void on_warning(png_structp /*png*/, png_const_charp /*message*/) {}  // not the user's problem: the picture reads

bool read_info(Reader& reader, Input& in)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_set_read_fn(reader.png, &in, read_data);
    png_read_info(reader.png, reader.info);
    return true;
}

// Sets the transformations: indexed pictures become one byte per pixel with their indices
// kept; all others become RGBA, with grey spread to RGB and a transparent colour key turned
// into alpha, 8 bits a sample, or 16 for a 16-bit picture (narrowed by widen_row(), which
// keeps any alpha below the maximum below 255).
bool set_transformations(Reader& reader, bool indexed, bool deep)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_structp png = reader.png;
    if (indexed) {
        png_set_packing(png);
    } else {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
        if (png_get_valid(png, reader.info, PNG_INFO_tRNS) != 0)
            png_set_tRNS_to_alpha(png);
        png_set_filler(png, deep ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, reader.info);
    return true;
}

bool read_row(Reader& reader, png_bytep row)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_row(reader.png, row, nullptr);
    return true;
}

bool read_end(Reader& reader)
{
    if (setjmp(png_jmpbuf(reader.png)))
        return false;
    png_read_end(reader.png, nullptr);
    return true;
}

// One decoded row onto the samples: as it is, or for a 16-bit picture each sample narrowed
// to 8 bits, rounded, except that an alpha below 65535 stays below 255: a pixel that is not
// quite opaque is partly transparent.
void append_row(const std::uint8_t* row, std::size_t row_bytes, bool deep, std::vector<std::uint8_t>& samples)
{
    if (!deep) {
        samples.insert(samples.end(), row, row + row_bytes);
        return;
    }
    for (std::size_t i = 0; i + 1 < row_bytes; i += 2) {
        const unsigned wide = static_cast<unsigned>(row[i]) << 8 | row[i + 1];
        auto narrow = static_cast<std::uint8_t>((wide * 255 + 32767) / 65535);
        if (i % 8 == 6 && wide < 65535 && narrow == 255)  // the alpha of an RGBA pixel
            narrow = 254;
        samples.push_back(narrow);
    }
}

// An interlaced picture's rows. Each of its seven passes brings some pixels of rows all over
// the picture, which libpng adds to what the earlier passes left in them, so every row is
// kept to the end. A row is set aside only when the first pass with pixels in it reaches it,
// just before libpng decodes that row's part: as for a picture that is not interlaced,
// memory grows with the data that is there, not with what the header claims (a few bytes
// that claim 4096 x 4096 pixels are refused at the first row, not after 64 MiB were set aside
// for the whole picture). Each row goes onto the samples, and is given back, once all passes
// are read.
bool read_interlaced(Reader& reader, std::size_t row_bytes, png_uint_32 height, bool deep,
                     std::vector<std::uint8_t>& samples)
{
    std::vector<std::vector<std::uint8_t>> rows(height);
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            std::vector<std::uint8_t>& row = rows[y];
            const bool in_pass = PNG_ROW_IN_INTERLACE_PASS(y, pass) != 0;
            if (in_pass && row.empty())
                row.resize(row_bytes);
            // libpng leaves a row that has no pixels in this pass untouched.
            if (!read_row(reader, in_pass ? row.data() : nullptr))
                return false;
        }
    }
    samples.reserve(deep ? row_bytes / 2 * height : row_bytes * height);
    for (std::vector<std::uint8_t>& row : rows) {
        append_row(row.data(), row_bytes, deep, samples);
        std::vector<std::uint8_t>().swap(row);
    }
    return true;
}

// The rows, each added as it is decoded, so that memory grows with the data that is there,
// not with what the header claims.
bool read_samples(Reader& reader, std::size_t row_bytes, png_uint_32 height, bool deep,
                  std::vector<std::uint8_t>& samples)
{
    if (png_get_interlace_type(reader.png, reader.info) == PNG_INTERLACE_NONE) {
        std::vector<std::uint8_t> row(row_bytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            if (!read_row(reader, row.data()))
                return false;
            append_row(row.data(), row_bytes, deep, samples);
        }
    } else if (!read_interlaced(reader, row_bytes, height, deep, samples)) {
        return false;
    }
    return read_end(reader);
}

void read_resolution(const Reader& reader, Source& picture)
{
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    // Without a unit the chunk gives only the pixels' shape, not a physical size.
    if (png_get_pHYs(reader.png, reader.info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER && x > 0 &&
        y > 0) {
        picture.hordpi = dpi_of(x * 0.0254);
        picture.verdpi = dpi_of(y * 0.0254);
    }
}

using Imported = pixhdr::Refusable<Source>;

// What is wrong with the PNG, and what to do about it, in a line that names it.
pixhdr::Refusal refused(const std::string& name, const std::string& reason)
{
    return {pixhdr::ExitStatus::cannot_convert, name + ": " + reason};
}

// An indexed PNG keeps its palette and indices; its RGBA pixels come from the palette and
// the transparency chunk. An index past the palette's end is refused: no colour says what
// that pixel is.
std::optional<std::string> take_indexed(const Reader& reader, std::vector<std::uint8_t> indices, Source& source)
{
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(reader.png, reader.info, &entries, &count) == 0 || count < 1)
        return "its palette is missing: re-export it from an image editor";
    Indexed indexed;
    for (int i = 0; i < count; ++i)
        indexed.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});

    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (png_get_tRNS(reader.png, reader.info, &alpha, &alpha_count, nullptr) == 0)
        alpha_count = 0;
    source.rgba.reserve(indices.size() * 4);
    for (const std::uint8_t index : indices) {
        if (index >= count)
            return "a pixel has colour index " + std::to_string(index) + ", past its palette of " +
                   std::to_string(count) + " colours: export it again";
        const Colour colour = indexed.palette[index];
        const std::uint8_t opacity = index < alpha_count ? alpha[index] : std::uint8_t{0xFF};
        source.rgba.insert(source.rgba.end(), {colour[0], colour[1], colour[2], opacity});
        source.has_transparency = source.has_transparency || opacity != 0xFF;
    }
    indexed.indices = std::move(indices);
    source.indexed = std::move(indexed);
    return std::nullopt;
}

void take_colours(std::vector<std::uint8_t> rgba, Source& source)
{
    for (std::size_t i = 3; i < rgba.size() && !source.has_transparency; i += 4)
        source.has_transparency = rgba[i] != 0xFF;
    source.rgba = std::move(rgba);
}

Imported decode(Reader& reader, Input& in, const std::string& name)
{
    if (!read_info(reader, in))
        return refused(name, std::string("it is damaged (") + reader.message + "): export it again");

    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (const auto reason = beyond_limits({width, height}))
        return refused(name, *reason);

    const bool indexed = png_get_color_type(reader.png, reader.info) == PNG_COLOR_TYPE_PALETTE;
    const bool deep = !indexed && png_get_bit_depth(reader.png, reader.info) == 16;
    if (!set_transformations(reader, indexed, deep))
        return refused(name, std::string("it is damaged (") + reader.message + "): export it again");

    const std::size_t row_bytes = png_get_rowbytes(reader.png, reader.info);
    std::vector<std::uint8_t> samples;
    if (!read_samples(reader, row_bytes, height, deep, samples))
        return refused(name, std::string("it is damaged (") + reader.message + "): export it again");

    Source source;
    source.width = static_cast<int>(width);
    source.height = static_cast<int>(height);
    read_resolution(reader, source);
    if (indexed) {
        if (const auto reason = take_indexed(reader, std::move(samples), source))
            return refused(name, *reason);
    } else {
        take_colours(std::move(samples), source);
    }
    return source;
}

}  // namespace

pixhdr::Refusable<Source> import_png(Bytes first, std::FILE* rest, const std::string& name)
{
    Input in{first, 0, rest};
    std::array<png_byte, 8> signature{};
    const std::size_t known = std::min(first.size(), signature.size());
    if (known > 0)
        std::memcpy(signature.data(), first.data(), known);
    if ((known < signature.size() &&
         (rest == nullptr || std::fread(signature.data() + known, 1, signature.size() - known, rest) != signature.size() - known)) ||
        png_sig_cmp(signature.data(), 0, signature.size()) != 0)
        return refused(name, "it is not a PNG file: give a PNG picture");
    in.at = known;

    Reader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
    if (reader.png != nullptr)
        reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) {
        png_destroy_read_struct(&reader.png, nullptr, nullptr);
        return refused(name, "there is not enough memory to read it");
    }
    png_set_sig_bytes(reader.png, static_cast<int>(signature.size()));
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // The fuzz build only: a mutated chunk keeps its old checksums, and libpng would refuse
    // it on them before the decoder, or any of pixraw, saw what the mutation did.
    png_set_crc_action(reader.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    static_cast<void>(png_set_option(reader.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON));
#endif
    // A chunk's length comes from the file, and libpng allocates what a text, profile or
    // palette-suggestion chunk claims (gigabytes, in a few bytes of file). pixraw needs none
    // of them: they are skipped unread, like chunks libpng does not know.
    static constexpr png_byte skipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0";
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, skipped, 6);
    png_set_chunk_malloc_max(reader.png, largest_chunk);
    png_set_chunk_cache_max(reader.png, most_ancillary_chunks);
    Imported result = decode(reader, in, name);
    png_destroy_read_struct(&reader.png, &reader.info, nullptr);
    return result;
}

namespace {

// A PNG's first byte, 0x89, starts none of the other formats; libpng checks the rest of its
// signature.
bool recognises(Bytes b)
{
    return !b.empty() && b[0] == 0x89;
}

}  // namespace

// Read as a stream: the table's other fields are for the formats read into memory.
const PictureFormat png_format = {"PNG", recognises, true, nullptr, 0, 0, nullptr, nullptr};

}  // namespace pixraw
