// pixraw --save-palette: the pictures' palette written as a JASC-PAL or GIMP palette, whose
// bytes are those of the HSI Raw file and which --palette reads back unchanged; an output
// like the pictures, refused where it would overwrite what the run reads or writes, and put
// in place with them or not at all.
#include "pixraw_fixture.h"

#include <sstream>

namespace {

using namespace pixraw_fixture;

// The colours of a palette file as pixraw writes it: JASC-PAL's from line 4, GIMP's after
// its "#" line; each line checked against the format's own layout.
std::vector<Colour> colours_in(const std::string& text, bool jasc)
{
    std::istringstream lines(text);
    std::vector<Colour> colours;
    bool in_colours = false;
    int number = 0;
    for (std::string line; std::getline(lines, line); ++number) {
        if (jasc) {
            EXPECT_TRUE(line.ends_with('\r')) << "line " << number + 1;
            line.pop_back();
        }
        if (!in_colours) {
            in_colours = jasc ? number == 2 : line == "#";
            continue;
        }
        std::istringstream numbers(line);
        int r = -1;
        int g = -1;
        int b = -1;
        numbers >> r >> g >> b;
        EXPECT_TRUE(r >= 0 && g >= 0 && b >= 0 && r < 256 && g < 256 && b < 256) << line;
        colours.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
    }
    return colours;
}

class SavePalette : public Pixraw {
protected:
    void SetUp() override { write_png(at("in.png"), rgb(2, 1, {{12, 34, 56}, {12, 34, 56}})); }

    void expect_nothing_written(const RunResult& result, int status, const std::string& message)
    {
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(result.err, "pixraw: " + message + "\n");
        EXPECT_FALSE(fs::exists(at("out.raw")));
        EXPECT_EQ(hidden_files(scratch_.work()), std::vector<std::string>{});
    }
};

// Both formats with 1, 16 (reduced) and 256 (kept) colours: the file holds the HSI Raw
// file's palette bytes in its order, and --palette gives back exactly that palette.
TEST_F(SavePalette, WrittenAndReadBack)
{
    std::vector<Colour> distinct;
    for (int i = 0; i < 256; ++i)
        distinct.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                            static_cast<std::uint8_t>(i * 7)});
    struct Case {
        const char* name;
        Png picture;
        std::vector<std::string> options;
        std::size_t colours;
    };
    const Case cases[] = {
        {"one colour", rgb(2, 1, {{12, 34, 56}, {12, 34, 56}}), {}, 1},
        {"16 reduced", rgb(40, 30, truecolour_pixels(40, 30)), {"--colors", "16"}, 16},
        {"256 kept", rgb(16, 16, distinct), {}, 256},
    };
    for (const Case& c : cases)
        for (const std::string extension : {".pal", ".gpl"}) {
            const std::string label = std::string(c.name) + " " + extension;
            const std::string saved = "saved" + extension;
            write_png(at("case.png"), c.picture);
            std::vector<std::string> args = c.options;
            args.insert(args.end(), {"--save-palette", saved, "case.png", "out.raw"});
            const RunResult result = pixraw(args);
            ASSERT_EQ(result.status, 0) << label << ": " << result.err;
            const Raw raw = read_raw(at("out.raw"));
            EXPECT_EQ(raw.palette.size(), c.colours) << label;
            const std::string text = fixture::read_file(at(saved));
            EXPECT_TRUE(text.starts_with(extension == ".pal" ? "JASC-PAL\r\n0100\r\n" + std::to_string(c.colours) + "\r\n"
                                                             : "GIMP Palette\nName: saved\n"))
                << label;
            EXPECT_EQ(colours_in(text, extension == ".pal"), raw.palette) << label;

            const RunResult back = pixraw({"--palette", saved, "case.png", "back.raw"});
            ASSERT_EQ(back.status, 0) << label << ": " << back.err;
            EXPECT_EQ(read_raw(at("back.raw")).palette, raw.palette) << label;
        }
}

// The whole text of a one-colour palette in each format, as the programs that read them
// expect it; the extension's case does not matter.
TEST_F(SavePalette, EachFormatsOwnLayout)
{
    ASSERT_EQ(pixraw({"--save-palette", "one.PAL", "in.png", "out.raw"}).status, 0);
    EXPECT_EQ(fixture::read_file(at("one.PAL")), "JASC-PAL\r\n0100\r\n1\r\n12 34 56\r\n");
    ASSERT_EQ(pixraw({"--save-palette=one.gpl", "in.png", "out.raw"}).status, 0);
    EXPECT_EQ(fixture::read_file(at("one.gpl")), "GIMP Palette\nName: one\nColumns: 16\n#\n 12  34  56\tIndex 0\n");
}

TEST_F(SavePalette, AnyOtherExtensionIsRefused)
{
    const std::string refusal = "--save-palette writes a JASC-PAL (.pal) or GIMP (.gpl) palette, told by the name's "
                                "extension: ";
    for (const std::string name : {"saved.txt", "saved", "pal", "saved.pal.raw"}) {
        const RunResult result = pixraw({"--save-palette", name, "in.png", "out.raw"});
        expect_nothing_written(result, 1, refusal + name + " is neither");
        EXPECT_FALSE(fs::exists(at(name))) << name;
    }
    expect_nothing_written(pixraw({"--save-palette=", "in.png", "out.raw"}), 1, refusal + "no name given");
}

// Refused before anything is written: the palette would overwrite an input (through a link
// too), the --palette file, or a picture's output (under another name of it too).
TEST_F(SavePalette, ANameThatTheRunReadsOrWritesIsRefused)
{
    fs::create_symlink("in.png", at("in.gpl"));
    ASSERT_EQ(pixraw({"--save-palette", "given.pal", "in.png", "first.raw"}).status, 0);
    fs::create_directory(at("sub"));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--save-palette", "in.gpl", "in.png", "out.raw"}, "in.gpl is an input: choose another output name"},
        {{"--palette", "given.pal", "--save-palette", "given.pal", "in.png", "out.raw"},
         "given.pal is the palette file: choose another output name"},
        {{"--save-palette", "out.pal", "in.png", "out.raw", "in.png", "out.pal"}, "out.pal is named twice as an output"},
        {{"--save-palette", "sub/../x.pal", "in.png", "out.raw", "in.png", "x.pal"},
         "sub/../x.pal is named twice as an output"},
    };
    const std::string given = fixture::read_file(at("given.pal"));
    for (const auto& c : cases) {
        expect_nothing_written(pixraw(c.args), 4, c.message);
        EXPECT_FALSE(fs::exists(at("out.pal")));
        EXPECT_FALSE(fs::exists(at("x.pal")));
    }
    EXPECT_EQ(fixture::read_file(at("given.pal")), given);
}

// The palette and the pictures take their places together or not at all: a palette that
// cannot be made leaves the picture's old file, a picture that cannot be made leaves the old
// palette, and a palette that cannot be put in place takes back the picture already there.
TEST_F(SavePalette, WrittenWithThePicturesOrNotAtAll)
{
    fixture::write_file(at("out.raw"), {'o', 'l', 'd'});
    fixture::write_file(at("old.pal"), {'o', 'l', 'd'});
    fs::create_directory(at("folder.pal"));
    fs::create_directory(at("folder.raw"));

    RunResult result = pixraw({"--save-palette", "folder.pal", "in.png", "out.raw"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.err, "pixraw: cannot write folder.pal: Is a directory\n");
    EXPECT_EQ(fixture::read_file(at("out.raw")), "old");

    result = pixraw({"--save-palette", "old.pal", "in.png", "out.raw", "in.png", "folder.raw"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.err, "pixraw: cannot write folder.raw: Is a directory\n");
    EXPECT_EQ(fixture::read_file(at("old.pal")), "old");
    EXPECT_EQ(fixture::read_file(at("out.raw")), "old");
    EXPECT_EQ(hidden_files(scratch_.work()), std::vector<std::string>{});

    const auto mounted = run_in_own_mounts(PIXRAW_PATH, {"--save-palette", "covered.pal", "in.png", "out.raw"},
                                           "echo cover > cover && echo old > covered.pal && "
                                           "mount --bind cover covered.pal",
                                           "cat out.raw > kept.txt; umount covered.pal", scratch_.work(),
                                           scratch_.root());
    if (!mounted)
        GTEST_SKIP() << "no user namespaces here to mount a file over the palette";
    EXPECT_EQ(mounted->status, 4);
    EXPECT_EQ(mounted->err, "pixraw: cannot write covered.pal: Device or resource busy\n");
    EXPECT_EQ(fixture::read_file(at("kept.txt")), "old");
    EXPECT_EQ(hidden_files(scratch_.work()), std::vector<std::string>{});
}

}  // namespace
