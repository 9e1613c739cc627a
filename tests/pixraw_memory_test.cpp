// pixraw and pixview under an address-space limit: short of memory, each ends with its one
// line and status 3, whether libimagequant or the palette file ran short, and no file is
// written.
#include "pixraw_fixture.h"

#include <algorithm>

namespace {

using namespace pixraw_fixture;

struct Program {
    const char* path;
    std::string name;
    std::vector<std::string> outputs;  // what it is given to write, if anything
};

std::vector<Program> both_programs()
{
    std::vector<Program> programs = {{PIXRAW_PATH, "pixraw", {"out.raw"}}};
#ifdef PIXVIEW_PATH
    programs.push_back({PIXVIEW_PATH, "pixview", {}});
#endif
    return programs;
}

class ShortOfMemory : public Pixraw {
protected:
    void SetUp() override
    {
#ifdef __SANITIZE_ADDRESS__  // AddressSanitizer reserves terabytes of address space for itself
        GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#endif
    }

    RunResult run_limited(const Program& program, std::vector<std::string> args, rlim_t limit)
    {
        RunOptions options;
        options.memory_limit = limit;
        args.insert(args.end(), program.outputs.begin(), program.outputs.end());
        return run_program(program.path, args, scratch_.work(), scratch_.root(), options);
    }

    void expect_one_line(const RunResult& result, const Program& program, const std::string& line)
    {
        EXPECT_EQ(result.status, 3) << program.name << ": " << result.err;
        EXPECT_EQ(result.err, program.name + ": " + line + "\n");
        EXPECT_FALSE(fs::exists(at("out.raw"))) << program.name;
    }
};

// The largest picture pixraw takes, with some 65,000 colours: read and prepared within the
// limit, and libimagequant short of memory while it counts the colours (where it crashed
// when it freed the contrast maps it could not make). The limit lies between what reading
// takes (pixview's, with SDL's libraries, about 124 MB of address space) and what the whole
// conversion takes (pixraw's, about 139 MB).
TEST_F(ShortOfMemory, LibimagequantEndsWithTheNotEnoughMemoryLine)
{
    constexpr int side = 4096;
    Png image;
    image.width = side;
    image.height = side;
    image.samples.resize(std::size_t{side} * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int colour = (x * 7 + y * 13) % 65000;
            const std::size_t index = static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x);
            std::uint8_t* pixel = &image.samples[index * 3];
            pixel[0] = static_cast<std::uint8_t>(colour);
            pixel[1] = static_cast<std::uint8_t>(colour >> 8);
            pixel[2] = static_cast<std::uint8_t>(colour * 31);
        }
    write_png(at("big.png"), image);
    const std::string line = "there is not enough memory for these pictures: scale them down or convert them one "
                             "at a time";
    for (const Program& program : both_programs()) {
        const RunResult result = run_limited(program, {"big.png"}, rlim_t{130000} << 10);
        expect_one_line(result, program, program.name == "pixview" ? "big.png: " + line : line);
    }
}

// An indexed PNG as a palette file whose pixels do not fit: the line speaks of the palette.
TEST_F(ShortOfMemory, APaletteFileThatDoesNotFitIsNamed)
{
    Png palette;
    palette.colour_type = PNG_COLOR_TYPE_PALETTE;
    palette.width = 4096;
    palette.height = 4096;
    palette.palette = {{0, 0, 0}, {255, 255, 255}};
    palette.samples.assign(std::size_t{4096} * 4096, 1);
    write_png(at("palette.png"), palette);
    write_png(at("in.png"), rgb(2, 1, {{1, 2, 3}, {4, 5, 6}}));
    for (const Program& program : both_programs()) {
        const RunResult result = run_limited(program, {"--palette", "palette.png", "in.png"}, rlim_t{64} << 20);
        expect_one_line(result, program, "palette.png: there is not enough memory to read this palette");
    }
}

}  // namespace
