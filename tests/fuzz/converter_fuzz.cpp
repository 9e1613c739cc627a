// Fuzz target over the converter: any bytes, handed over as a file whose size is known
// (a regular file) and as one whose size is not (a pipe). Either the input is refused, or
// the text it produced reads back to exactly the input's header, scaled palette and
// pixels, and is laid out as the plain one-printf-per-value rendering lays it out.
//
// Whether an input must be refused is decided here from its bytes, not by the converter.
#include "conversion.h"
#include "header_text_parser.h"
#include "picture_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

[[noreturn]] void wrong(const char* what)
{
    std::fprintf(stderr, "converter fault: %s\n", what);
    std::abort();
}

int word(const std::uint8_t* data, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]));
}

// The picture an input holds, when it is one the converter must accept.
std::optional<fixture::Picture> acceptable_picture(const std::uint8_t* data, std::size_t size)
{
    if (size < 32 || std::string(data, data + 6) != "mhwanh")
        return std::nullopt;
    fixture::Picture picture;
    picture.version = word(data, 6);
    picture.width = word(data, 8);
    picture.height = word(data, 10);
    const int colors = word(data, 12);
    picture.hordpi = word(data, 14);
    picture.verdpi = word(data, 16);
    picture.gamma = word(data, 18);
    if (picture.width < 1 || picture.height < 1 || colors < 1 || colors * 3 > 32767)
        return std::nullopt;
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    const std::size_t palette = static_cast<std::size_t>(colors) * 3;
    if (size < 32 + palette + pixels)
        return std::nullopt;
    picture.palette.assign(data + 32, data + 32 + palette);
    picture.pixels.assign(data + 32 + palette, data + 32 + palette + pixels);
    return picture;
}

// The text the converter writes for the input, or nothing when it refuses it.
std::optional<std::string> convert(const std::uint8_t* data, std::size_t size, bool size_known)
{
    // fmemopen cannot open an empty buffer.
    std::FILE* in = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::tmpfile();

    std::optional<std::string> text;
    const auto head = pixhdr::read_picture_head(in, size_known ? std::optional<std::uint64_t>(size) : std::nullopt);
    if (head) {
        char* buffer = nullptr;
        std::size_t length = 0;
        std::FILE* out = open_memstream(&buffer, &length);
        pixhdr::HeaderWriter writer(out);
        writer.write_preamble(head->header, head->palette);
        const auto rows = pixhdr::convert_rows(in, head->header, writer);
        if (!writer.finish() || rows == pixhdr::RowsResult::write_failed)
            wrong("a write to memory failed");
        std::fclose(out);
        if (rows == pixhdr::RowsResult::written)
            text = std::string(buffer, length);
        else if (size_known)
            wrong("an input of known size ran out after its palette");
        std::free(buffer);
    }
    std::fclose(in);
    return text;
}

void check_reads_back(const std::string& text, const fixture::Picture& picture)
{
    const auto parsed = header_text::parse(text);
    if (!parsed)
        wrong("the text does not parse");
    if (parsed->colors != picture.colors() || parsed->hordpi != picture.hordpi ||
        parsed->verdpi != picture.verdpi || parsed->gamma != picture.gamma || parsed->width != picture.width ||
        parsed->height != picture.height)
        wrong("a macro differs from the input's header");
    if (parsed->palette_size != picture.colors() * 3 || parsed->rows != picture.height ||
        parsed->columns != picture.width)
        wrong("an array's declared size differs from the input's");
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
        if (parsed->palette[i] != picture.palette[i] >> 2 || parsed->palette[i] < 0 || parsed->palette[i] > 63)
            wrong("a palette value differs from the input's, scaled");
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        if (parsed->pixels[i] != picture.pixels[i])
            wrong("a pixel differs from the input's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto picture = acceptable_picture(data, size);
    for (const bool size_known : {true, false}) {
        const auto text = convert(data, size, size_known);
        if (text.has_value() != picture.has_value())
            wrong(picture ? "a valid picture was refused" : "an invalid input was converted");
        if (!text)
            continue;
        check_reads_back(*text, *picture);
        if (*text != fixture::expected_header(*picture))
            wrong("the layout differs from the plain rendering");
    }
    return 0;
}
