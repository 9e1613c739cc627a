// Small HSI Raw pictures built in memory, and the header text they must convert to,
// formatted the plain way (one printf per value) so that the converter's fast writer is
// checked against an independent rendering.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fixture {

// Nothing ties width and height to the size of pixels, so a test can change the shape alone to
// build a header that disagrees with its data.
struct Picture {
    int version = 4;
    int width = 1;
    int height = 1;
    int hordpi = 72;
    int verdpi = 72;
    int gamma = 100;
    std::vector<std::uint8_t> palette;  // 8-bit red, green, blue per entry
    std::vector<std::uint8_t> pixels;   // width * height indices
    // Only whole entries count: 8 palette bytes make 2 colours.
    int colors() const { return static_cast<int>(palette.size() / 3); }
};

// A picture whose palette and pixels run through many distinct values.
inline Picture patterned(int width, int height, int colors)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    // The step 37 is odd, so the bytes 11, 48, 85 and so on repeat only after 256 of them.
    for (int i = 0; i < colors * 3; ++i)
        picture.palette.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    // Indices are not held below `colors`: with 16 colours the fourth pixel is already 21.
    for (int i = 0; i < width * height; ++i)
        picture.pixels.push_back(static_cast<std::uint8_t>(i * 7 % 256));
    return picture;
}

// High byte first: 300 is written as 1, 44. Only the low 16 bits are kept, so -2 becomes 0xFF,
// 0xFE.
inline void put_be16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// The file's header as given, announcing `colors` entries (the palette's own count unless
// a test wants a header that lies).
inline std::vector<std::uint8_t> raw_header(const Picture& picture, int colors, const char* magic = "mhwanh")
{
    // Exactly six characters are copied without the terminator, so `magic` must have at least six.
    std::vector<std::uint8_t> raw(magic, magic + 6);
    for (const int word : {picture.version, picture.width, picture.height, colors, picture.hordpi,
                           picture.verdpi, picture.gamma})
        put_be16(raw, word);
    // The magic and seven words take 6 + 14 = 20 bytes; twelve zeros bring the palette to offset
    // 32.
    raw.resize(32, 0);
    return raw;
}

inline std::vector<std::uint8_t> raw_file(const Picture& picture, const char* magic = "mhwanh")
{
    std::vector<std::uint8_t> raw = raw_header(picture, picture.colors(), magic);
    raw.insert(raw.end(), picture.palette.begin(), picture.palette.end());
    raw.insert(raw.end(), picture.pixels.begin(), picture.pixels.end());
    return raw;
}

// Needs at least one palette entry and width * height pixels, since the last of each is written
// apart from the rest, with the closing brace.
inline std::string expected_header(const Picture& picture)
{
    std::string text;
    char buffer[64];
    // Each call must format to fewer than 64 characters, or snprintf cuts the text short.
    const auto print = [&](const char* format, auto... values) {
        std::snprintf(buffer, sizeof buffer, format, values...);
        text += buffer;
    };
    // The 16 bits are read as signed: 65520 prints as -16.
    const auto as_word = [](int value) { return static_cast<int>(static_cast<std::int16_t>(value)); };
    // Drops 8-bit colour to the 6 bits of a VGA DAC: 255 becomes 63.
    const auto scaled = [&](std::size_t i) { return picture.palette[i] >> 2; };

    print("#define PICDATA_COLORS %d\n", picture.colors());
    print("#define PICDATA_HORDPI %d\n", as_word(picture.hordpi));
    print("#define PICDATA_VERDPI %d\n", as_word(picture.verdpi));
    print("#define PICDATA_GAMMA %d\n", as_word(picture.gamma));
    print("#define PICDATA_WIDTH %d\n", picture.width);
    print("#define PICDATA_HEIGHT %d\n", picture.height);

    print("unsigned char PALDATA[%d] = {\n", picture.colors() * 3);
    const auto entries = static_cast<std::size_t>(picture.colors());
    int position = 0;
    for (std::size_t e = 0; e + 1 < entries; ++e) {
        // Positions 0 to 3 end in a space and 4 in a newline, so five entries share a line. With
        // 16 colours the loop writes three full lines and the last entry stands on a fourth.
        const char* format = position < 4 ? "%d,%d,%d, " : "%d,%d,%d,\n";
        print(format, scaled(e * 3), scaled(e * 3 + 1), scaled(e * 3 + 2));
        position = position < 4 ? position + 1 : 0;
    }
    const std::size_t last = (entries - 1) * 3;
    print("%d,%d,%d };\n\n", scaled(last), scaled(last + 1), scaled(last + 2));

    print("char PICDATA[%d][%d] = {\n", picture.height, picture.width);
    for (int y = 0; y < picture.height; ++y) {
        const bool last_row = y + 1 == picture.height;
        // The very last pixel is held back because it takes " };" instead of a comma.
        const int count = last_row ? picture.width - 1 : picture.width;
        for (int x = 0; x < count; ++x) {
            print("%d,", picture.pixels[static_cast<std::size_t>(y * picture.width + x)]);
            // The count restarts with each row. A row of 40 breaks after 30 and 40; as the last
            // row it breaks after 30 and 39, leaving the final pixel on its own line.
            if ((x + 1) % 30 == 0 || x + 1 == count)
                text += '\n';
        }
        if (last_row)
            print("%d };", picture.pixels.back());
    }
    return text;
}

// unique_ptr calls this only for a non-null stream, so a failed open is never passed to fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A temporary stream holding `bytes`, read from its start.
inline File stream_of(const std::vector<std::uint8_t>& bytes)
{
    File file(std::tmpfile());
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // Needed between writing and reading one stream, as well as to return to the start.
    std::rewind(file.get());
    return file;
}

// Everything a stream holds, from its start.
inline std::string contents(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    // An int keeps the byte 0xFF distinct from EOF; a char could end the text early.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Opening a named pipe for writing waits for a reader, so a test feeding one must call this
    // from another thread.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace, so the bytes come back exactly. A file that
    // cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fixture
