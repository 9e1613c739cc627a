// make_font: writes the kit's 8 x 8 code page 437 font (font.h) as a C++ source, from a
// gzip-compressed PC Screen Font (PSF 1 or 2) of 8 x 8 glyphs with a Unicode table, such as
// console-setup's VGA8 fonts.
//
//     make_font <font.psf.gz> <output.cpp>
//
// Each of the 256 characters of code page 437 is found in the font by its Unicode code
// point. Seven that no VGA8 font of console-setup has (the triangles of 10h and 11h,
// 9Eh, A9h, ECh, EFh and F0h) are drawn here in the same style; any other character the
// font lacks refuses it. Reads with zlib; a bad font gets one line and exit status 1, and
// the output is replaced whole or left as it was.
#include "output_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int glyph_rows = 8;
using Glyph = std::array<std::uint8_t, glyph_rows>;

// Code page 437 as Unicode, with the graphics that the PC's character generator shows for
// 01h to 1Fh and 7Fh; 00h is blank.
constexpr std::array<char32_t, 256> cp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Ours, for the characters the VGA8 fonts leave out (console-setup's VGA8 fonts have an
// arrow where the triangles should be, or nothing).
struct DrawnGlyph {
    int character;
    Glyph glyph;  // cppcheck-suppress unusedStructMember ; read through the found entry
};
constexpr DrawnGlyph drawn_here[] = {
    {0x10, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // ► right-pointing triangle
    {0x11, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // ◄ left-pointing triangle
    {0x9E, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // ₧ peseta
    {0xA9, {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},  // ⌐ reversed not
    {0xEC, {0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00}},  // ∞ infinity
    {0xEF, {0x00, 0x7C, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x00}},  // ∩ intersection
    {0xF0, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},  // ≡ identical to
};

struct Font {
    std::vector<Glyph> glyphs;
    std::map<char32_t, std::size_t> glyph_of;  // each code point's first glyph
};

[[noreturn]] void refuse(const std::string& line)
{
    static_cast<void>(std::fprintf(stderr, "make_font: %s\n", line.c_str()));
    std::exit(EXIT_FAILURE);
}

std::optional<std::vector<std::uint8_t>> read_gzip(const char* path)
{
    gzFile file = gzopen(path, "rb");
    if (file == nullptr)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[16384];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = got < 0;
    gzclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

std::uint32_t little_endian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// One UTF-8 sequence from `at` on; nothing when it is not one.
std::optional<char32_t> utf8(const std::vector<std::uint8_t>& bytes, std::size_t& at)
{
    const std::uint8_t lead = bytes[at++];
    int more = 0;
    char32_t value = 0;
    if (lead < 0x80)
        return lead;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        value = lead & 0x1FU;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        value = lead & 0x0FU;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        value = lead & 0x07U;
    } else {
        return std::nullopt;
    }
    for (; more > 0; --more) {
        if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80)
            return std::nullopt;
        value = value << 6 | (bytes[at++] & 0x3FU);
    }
    return value;
}

// One glyph's entry of a PSF 2 Unicode table: UTF-8 code points, FEh starting its sequences
// (which name no single character), FFh ending it.
void read_utf8_entry(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::size_t glyph, Font& font)
{
    bool in_sequence = false;
    while (true) {
        if (at >= bytes.size())
            refuse("the font's Unicode table ends early");
        if (bytes[at] == 0xFF) {
            ++at;
            return;
        }
        if (bytes[at] == 0xFE) {
            ++at;
            in_sequence = true;
            continue;
        }
        const std::optional<char32_t> code = utf8(bytes, at);
        if (!code)
            refuse("the font's Unicode table is not UTF-8");
        if (!in_sequence)
            font.glyph_of.emplace(*code, glyph);
    }
}

// One glyph's entry of a PSF 1 Unicode table: 16-bit code points, FFFEh starting its
// sequences, FFFFh ending it.
void read_ucs2_entry(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::size_t glyph, Font& font)
{
    bool in_sequence = false;
    while (true) {
        if (at + 2 > bytes.size())
            refuse("the font's Unicode table ends early");
        const char32_t code = bytes[at] | static_cast<char32_t>(bytes[at + 1]) << 8;
        at += 2;
        if (code == 0xFFFF)
            return;
        if (code == 0xFFFE)
            in_sequence = true;
        else if (!in_sequence)
            font.glyph_of.emplace(code, glyph);
    }
}

// PSF 1: 36h 04h, mode, bytes a glyph (its rows: 8 wide); 256 glyphs, or 512 with mode bit
// 0; with mode bit 1 or 2, a table of 16-bit code points after them, FFFFh ending each
// glyph's, FFFEh starting its sequences (which name no single character).
// PSF 2: 72h B5h 4Ah 86h, then 32-bit words: version, header size, flags, glyphs, bytes a
// glyph, height, width; with flag bit 0, a table of UTF-8 after the glyphs, FFh ending each
// glyph's, FEh starting its sequences.
Font parse(const std::vector<std::uint8_t>& bytes)
{
    Font font;
    std::size_t count = 0;
    std::size_t glyph_size = 0;
    std::size_t start = 0;
    bool has_table = false;
    bool version2 = false;
    if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        count = (bytes[2] & 0x01) != 0 ? 512 : 256;
        glyph_size = bytes[3];
        start = 4;
        has_table = (bytes[2] & 0x06) != 0;
        if (glyph_size != glyph_rows)
            refuse("its glyphs are " + std::to_string(glyph_size) + " rows high, not 8");
    } else if (bytes.size() >= 32 && little_endian32(bytes, 0) == 0x864AB572) {
        version2 = true;
        start = little_endian32(bytes, 8);
        has_table = (little_endian32(bytes, 12) & 1) != 0;
        count = little_endian32(bytes, 16);
        glyph_size = little_endian32(bytes, 20);
        const std::uint32_t height = little_endian32(bytes, 24);
        const std::uint32_t width = little_endian32(bytes, 28);
        if (width != 8 || height != glyph_rows || glyph_size != glyph_rows)
            refuse("its glyphs are " + std::to_string(width) + " x " + std::to_string(height) + ", not 8 x 8");
    } else {
        refuse("not a PC Screen Font (PSF 1 or 2)");
    }
    if (count == 0 || count > 65536 || start > bytes.size() || (bytes.size() - start) / glyph_size < count)
        refuse("the font ends before its glyphs do");
    if (!has_table)
        refuse("the font has no Unicode table to find code page 437's characters by");
    for (std::size_t g = 0; g < count; ++g) {
        Glyph glyph{};
        std::memcpy(glyph.data(), bytes.data() + start + g * glyph_size, glyph_rows);
        font.glyphs.push_back(glyph);
    }
    std::size_t at = start + count * glyph_size;
    for (std::size_t g = 0; g < count && at < bytes.size(); ++g) {
        if (version2)
            read_utf8_entry(bytes, at, g, font);
        else
            read_ucs2_entry(bytes, at, g, font);
    }
    return font;
}

std::string hex(unsigned value)
{
    char text[8];
    static_cast<void>(std::snprintf(text, sizeof text, "0x%02X", value));
    return text;
}

std::string code_point(char32_t code)
{
    char text[16];
    static_cast<void>(std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code)));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        static_cast<void>(std::fprintf(stderr, "usage: make_font <font.psf.gz> <output.cpp>\n"));
        return 2;
    }
    const char* input = argv[1];
    const std::optional<std::vector<std::uint8_t>> bytes = read_gzip(input);
    if (!bytes)
        refuse(std::string("cannot read ") + input + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
    const Font font = parse(*bytes);

    std::string text = "// The kit's 8 x 8 code page 437 font, written by make_font from ";
    const char* slash = std::strrchr(input, '/');
    text += slash != nullptr ? slash + 1 : input;
    text += ": do not edit.\n#include \"font.h\"\n\nnamespace font {\n\nconst unsigned char glyphs[256][height] = {\n";
    for (int c = 0; c < 256; ++c) {
        Glyph glyph{};
        const auto* drawn = std::find_if(std::begin(drawn_here), std::end(drawn_here),
                                         [c](const DrawnGlyph& d) { return d.character == c; });
        if (drawn != std::end(drawn_here)) {
            glyph = drawn->glyph;
        } else if (cp437[static_cast<std::size_t>(c)] != 0) {
            const auto found = font.glyph_of.find(cp437[static_cast<std::size_t>(c)]);
            if (found == font.glyph_of.end())
                refuse(std::string(input) + " has no glyph for code page 437's " + hex(static_cast<unsigned>(c)) +
                       " (" + code_point(cp437[static_cast<std::size_t>(c)]) + ")");
            glyph = font.glyphs[found->second];
        }
        text += "    {";
        for (int row = 0; row < glyph_rows; ++row)
            text += hex(glyph[static_cast<std::size_t>(row)]) + (row + 1 < glyph_rows ? ", " : "");
        text += "},  // " + hex(static_cast<unsigned>(c)) + "\n";
    }
    text += "};\n\n}  // namespace font\n";

    const std::unique_ptr<pixhdr::OutputFile> output = pixhdr::OutputFile::open(argv[2]);
    if (!output || std::fwrite(text.data(), 1, text.size(), output->stream()) != text.size() || !output->commit())
        refuse(std::string("cannot write ") + argv[2] + ": " + std::strerror(errno));
    return 0;
}
