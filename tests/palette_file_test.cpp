// pixraw's --palette files read by its own code, from a file and from a pipe (as <(cat x.pal)
// and /dev/stdin give them): each kind kept exactly, each fault named for its own cause, and
// no more read than a palette of 256 colours needs.
#include "palette_file.h"
#include "pixraw_fixture.h"

#include <unistd.h>

#include <csignal>
#include <thread>

namespace {

using namespace pixraw_fixture;
using pixhdr::ExitStatus;

std::vector<std::uint8_t> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> raw_palette(int colours_in_header, std::size_t palette_bytes, std::size_t pixels = 1)
{
    fixture::Picture picture;
    for (std::size_t i = 0; i < palette_bytes; ++i)
        picture.palette.push_back(static_cast<std::uint8_t>(i * 7));
    std::vector<std::uint8_t> bytes = fixture::raw_header(picture, colours_in_header);
    bytes.insert(bytes.end(), picture.palette.begin(), picture.palette.end());
    bytes.resize(bytes.size() + pixels, 0);
    return bytes;
}

std::vector<Colour> colours_of_raw(std::size_t count)
{
    std::vector<Colour> colours;
    for (std::size_t i = 0; i < count * 3; i += 3)
        colours.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>((i + 1) * 7),
                           static_cast<std::uint8_t>((i + 2) * 7)});
    return colours;
}

// A GIMP palette of `count` entries of "1 2 3", after `comment_bytes` of comment lines.
std::string gimp_palette(std::size_t count, std::size_t comment_bytes = 0)
{
    std::string text = "GIMP Palette\n";
    while (text.size() < comment_bytes)
        text += "# a comment line, kept short\n";
    for (std::size_t i = 0; i < count; ++i)
        text += "1 2 3 entry\n";
    return text;
}

struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<Colour> colours;  // what is read, or nothing for a refusal
    std::string reason;           // the refusal's words after the file's name
};

void expect_read(const pixhdr::Refusable<std::vector<Colour>>& palette, const Case& c, const std::string& name,
                 const char* how)
{
    if (c.reason.empty()) {
        ASSERT_TRUE(palette) << c.name << " " << how << ": " << palette.refusal().message;
        EXPECT_EQ(*palette, c.colours) << c.name << " " << how;
        return;
    }
    ASSERT_FALSE(palette) << c.name << " " << how;
    EXPECT_EQ(palette.refusal().status, ExitStatus::cannot_convert) << c.name << " " << how;
    EXPECT_EQ(palette.refusal().message, name + ": " + c.reason) << c.name << " " << how;
}

class PaletteFile : public Pixraw {
protected:
    std::vector<std::uint8_t> png_bytes(const Png& image)
    {
        write_png(at("made.png"), image);
        return bytes_of(fixture::read_file(at("made.png")));
    }

    pixhdr::Refusable<std::vector<Colour>> from_file(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        fixture::write_file(at(name), bytes);
        return pixraw::read_palette_file(at(name).string());
    }

    // The bytes through a pipe that a thread writes, so that they may be more than the pipe
    // holds; `taken` is how many of them the writer got rid of before the reader closed it.
    pixhdr::Refusable<std::vector<Colour>> from_pipe(const std::vector<std::uint8_t>& bytes, std::string& name,
                                                     std::size_t& taken)
    {
        std::signal(SIGPIPE, SIG_IGN);  // the reader may stop first: the writer then sees EPIPE
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe(ends), 0);
        taken = 0;
        std::thread writer([&] {
            while (taken < bytes.size()) {
                const std::size_t chunk = std::min<std::size_t>(bytes.size() - taken, 65536);
                const ssize_t wrote = ::write(ends[1], bytes.data() + taken, chunk);
                if (wrote <= 0)
                    break;
                taken += static_cast<std::size_t>(wrote);
            }
            ::close(ends[1]);
        });
        name = "/dev/fd/" + std::to_string(ends[0]);
        pixhdr::Refusable<std::vector<Colour>> palette = pixraw::read_palette_file(name);
        ::close(ends[0]);
        writer.join();
        return palette;
    }

    // The case read from a file and through a pipe; how many bytes the pipe's writer gave.
    std::size_t expect_both_ways(const Case& c)
    {
        expect_read(from_file(c.name, c.bytes), c, at(c.name).string(), "from a file");
        std::string name;
        std::size_t taken = 0;
        expect_read(from_pipe(c.bytes, name, taken), c, name, "from a pipe");
        return taken;
    }
};

TEST_F(PaletteFile, EachKindFromAFileAndFromAPipe)
{
    const std::vector<Colour> three = {{1, 2, 3}, {40, 50, 60}, {255, 0, 128}};
    Png indexed_png;
    indexed_png.colour_type = PNG_COLOR_TYPE_PALETTE;
    indexed_png.width = 3;
    indexed_png.palette = three;
    indexed_png.samples = {0, 1, 2};
    const std::vector<Case> cases = {
        {"pixels.raw", raw_palette(3, 9, 100), colours_of_raw(3), ""},
        {"full.raw", raw_palette(256, 768), colours_of_raw(256), ""},
        {"indexed.png", png_bytes(indexed_png), three, ""},
        {"crlf.pal", bytes_of("JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n40 50 60\r\n255 0 128\r\n"), three, ""},
        {"named.gpl",
         bytes_of("GIMP Palette\nName: three\nColumns: 3\n# comment\n  1   2   3\tdark\n40 50 60\n\n255 0 128 pink\n"),
         three, ""},
        {"full.gpl", bytes_of(gimp_palette(256)), std::vector<Colour>(256, Colour{1, 2, 3}), ""},
    };
    for (const Case& c : cases)
        expect_both_ways(c);
}

// Every refusal names the fault that the file shows, from a file and from a pipe alike.
TEST_F(PaletteFile, EachFaultIsNamedForItsCause)
{
    Png truecolour = rgb(2, 1, {{1, 2, 3}, {4, 5, 6}});
    truecolour.palette = {{1, 2, 3}, {4, 5, 6}};  // a suggested palette does not make it indexed
    Png indexed_png;
    indexed_png.colour_type = PNG_COLOR_TYPE_PALETTE;
    indexed_png.width = 64;
    indexed_png.palette = {{9, 9, 9}};
    indexed_png.samples.assign(64, 0);
    std::vector<std::uint8_t> damaged = png_bytes(indexed_png);
    damaged.resize(damaged.size() - 20);
    const std::string too_many = "the palette has more than 256 colours, and a picture can use at most 256";
    const std::string not_indexed = "this PNG is grey or truecolour, not indexed: give an indexed PNG";
    const std::string no_count = "this JASC-PAL file has no colour count on line 3";
    const auto header_gives = [](int colours) {
        return "this HSI Raw file's header gives " + std::to_string(colours) + " colours, and a palette has 1 to 256";
    };
    const std::vector<Case> cases = {
        {"zero.raw", raw_palette(0, 0), {}, header_gives(0)},
        {"negative.raw", raw_palette(-2, 0), {}, header_gives(-2)},
        {"300.raw", raw_palette(300, 900), {}, "the palette has 300 colours, and a picture can use at most 256"},
        {"header.raw", {'m', 'h', 'w', 'a', 'n', 'h', 0, 4, 0, 1}, {}, "this HSI Raw file ends inside its header"},
        {"cut.raw", raw_palette(3, 8, 0), {}, "this HSI Raw file ends inside its palette"},
        {"truecolour.png", png_bytes(truecolour), {}, not_indexed},
        {"damaged.png", damaged, {}, "it is damaged (it ends before its last pixel): export it again"},
        {"version.pal", bytes_of("JASC-PAL\n0200\n1\n1 2 3\n"), {}, "this JASC-PAL file has no version 0100 line"},
        {"nocount.pal", bytes_of("JASC-PAL\n0100\n"), {}, no_count},
        {"words.pal", bytes_of("JASC-PAL\n0100\n1 colour\n1 2 3\n"), {}, no_count},
        {"negative.pal", bytes_of("JASC-PAL\n0100\n-1\n"), {},
         "the colour count on line 3 is -1, and a palette has 1 to 256 colours"},
        {"zero.pal", bytes_of("JASC-PAL\n0100\n0\n"), {}, "the palette has no colours"},
        {"300.pal", bytes_of("JASC-PAL\n0100\n300\n1 2 3\n"), {},
         "the palette has 300 colours, and a picture can use at most 256"},
        {"cut.pal", bytes_of("JASC-PAL\n0100\n3\n1 2 3\n"), {}, "this JASC-PAL file ends after 1 of its 3 colours"},
        {"bad.pal", bytes_of("JASC-PAL\n0100\n2\n1 2 3\n1 2 256\n"), {},
         "line 5 is not a colour (red, green, blue from 0 to 255)"},
        {"bad.gpl", bytes_of("GIMP Palette\n1 2 3\n# fine\n1,2,3\n"), {},
         "line 4 is not a colour (red, green, blue from 0 to 255)"},
        {"empty.gpl", bytes_of("GIMP Palette\n# nothing yet\n"), {}, "the palette has no colours"},
        {"257.gpl", bytes_of(gimp_palette(257)), {}, too_many},
        {"hello.txt", bytes_of("hello\n"), {},
         "it is not a palette: give an HSI Raw file, an indexed PNG, GIF, BMP, PCX, TGA or ILBM, a JASC-PAL (.pal) or "
         "GIMP (.gpl) palette, or vga"},
        {"empty", {}, {},
         "it is not a palette: give an HSI Raw file, an indexed PNG, GIF, BMP, PCX, TGA or ILBM, a JASC-PAL (.pal) or "
         "GIMP (.gpl) palette, or vga"},
    };
    for (const Case& c : cases)
        expect_both_ways(c);
}

// A palette file far larger than a palette (or a pipe that goes on) is read only as far as
// its kind needs: the first entry past 256 ends a text palette, and what follows an HSI Raw
// palette is not read at all.
TEST_F(PaletteFile, NoMoreIsReadThanAPaletteNeeds)
{
    constexpr std::size_t large = std::size_t{16} << 20;
    constexpr std::size_t text_read = (std::size_t{1} << 20) + 1;  // one byte more tells a larger file
    std::vector<std::uint8_t> png = png_bytes(indexed(2));
    png.resize(std::size_t{33} << 20, 0);  // pixraw's largest picture fits in far less
    const std::pair<Case, std::size_t> cases[] = {
        {{"many.gpl", bytes_of(gimp_palette(large / 12)), {},
          "the palette has more than 256 colours, and a picture can use at most 256"},
         text_read},
        {{"comments.gpl", bytes_of(gimp_palette(1, large)), {},
          "this palette file is larger than 1 MiB, far more than 256 colours take"},
         text_read},
        {{"pixels.raw", raw_palette(2, 6, large), colours_of_raw(2), ""}, 32 + 256 * 3 + 1},
        {{"large.png", png, {},
          "this PNG is larger than 32 MiB, more than an indexed picture of 4096 x 4096 pixels takes"},
         (std::size_t{32} << 20) + 1},
    };
    for (const auto& [c, read_at_most] : cases) {
        // What was read, what the pipe holds and one write cut short.
        EXPECT_LE(expect_both_ways(c), read_at_most + 2 * 65536) << c.name;
    }
}

}  // namespace
