// pixraw's command line, which pixview takes too: -h is --help, "-" (standard input or
// output) is refused in one line, and any other argument starting with '-' is an option,
// known or not, until "--".
#include "command_line.h"
#include "program_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Both the parser test and the program test compare against this whole text; the second puts the
// program's name and a colon before it and a newline after it.
const std::string no_dash = "- (standard input or output) is not supported: name /dev/stdin or /dev/stdout, or ./- "
                            "for a file called -";

// Parses each argument list in-process and checks the refusal text first, then the fields of an
// accepted line. A refusal has to carry the wrong_arguments status as well as the exact message.
TEST(CommandLine, DashesAndHelp)
{
    struct Case {
        std::vector<std::string> args;
        std::string refusal;  // empty when the line is taken
        bool help = false;
        // Compared only when help is false, so the help cases leave it empty, even the one that
        // names two files.
        Files files;
        // Empty stands for no palette option too: the check turns an absent value into an empty
        // string.
        std::string palette;
    };
    // The word after --palette is its value, so -h there names a palette and asks for no help, yet
    // a lone dash is refused there too. After "--", names such as -in.png are files, while a lone
    // dash stays refused. An unknown option is reported whole, as with -colors, but without its
    // value, as with --dither=yes.
    const Case cases[] = {
        {{"-h"}, "", true, {}, ""},
        {{"in.png", "out.raw", "-h"}, "", true, {}, ""},
        {{"-h=yes"}, "-h takes no value", false, {}, ""},
        {{"-", "out.raw"}, no_dash, false, {}, ""},
        {{"in.png", "-"}, no_dash, false, {}, ""},
        {{"--", "in.png", "-"}, no_dash, false, {}, ""},
        {{"--palette", "-", "in.png", "out.raw"}, no_dash, false, {}, ""},
        {{"--palette=-", "in.png", "out.raw"}, no_dash, false, {}, ""},
        {{"-x", "in.png", "out.raw"}, "unknown option -x: see pixraw(1)", false, {}, ""},
        {{"in.png", "out.raw", "-colors", "16"}, "unknown option -colors: see pixraw(1)", false, {}, ""},
        {{"-1", "out.raw"}, "unknown option -1: see pixraw(1)", false, {}, ""},
        {{"--dither=yes", "in.png", "out.raw"}, "unknown option --dither: see pixraw(1)", false, {}, ""},
        {{"--", "-in.png", "-out.raw"}, "", false, {{"-in.png", "-out.raw"}}, ""},
        {{"--palette", "-h", "in.png", "out.raw"}, "", false, {{"in.png", "out.raw"}}, "-h"},
        {{"./-", "out.raw"}, "", false, {{"./-", "out.raw"}}, ""},
    };
    for (const Case& c : cases) {
        const std::string shown = testing::PrintToString(c.args);
        const pixhdr::Refusable<pixraw::CommandLine> line = pixraw::parse_command_line(c.args);
        EXPECT_EQ(line ? "" : line.refusal().message, c.refusal) << shown;
        // A refused line has no fields to read, so the case ends here once its status is checked.
        if (!line) {
            EXPECT_EQ(line.refusal().status, pixhdr::ExitStatus::wrong_arguments) << shown;
            continue;
        }
        if (!c.refusal.empty())
            continue;
        EXPECT_EQ(line->help, c.help) << shown;
        if (!c.help) {
            EXPECT_EQ(line->files, c.files) << shown;
        }
        EXPECT_EQ(line->palette.value_or(""), c.palette) << shown;
    }
}

// A value option given twice is refused, naming it and both values, whatever the values and
// however each is written (--fit=320x200 or --fit 320x200), before either is checked; an
// option without a value may be repeated, as it says the same each time.
TEST(CommandLine, AValueOptionGivenTwiceIsRefused)
{
    struct Case {
        std::string option, first, second;
    };
    const Case cases[] = {
        {"--colors", "16", "32"},           {"--background", "000000", "#ffffff"},
        {"--palette", "vga", "game.gpl"},   {"--fit", "320x200", "100x100"},
        {"--fill", "320x200", "320x200"},   {"--crop", "0,0,10,10", "5,5,2,2"},
        {"--filter", "nearest", "smooth"},  {"--save-palette", "a.pal", "b.gpl"},
        {"--colors", "16", "300"},  // the second is wrong too: the repeat is what is named
    };
    for (const Case& c : cases) {
        const std::string refusal = c.option + " is given twice, " + c.first + " and " + c.second + ": give it once";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.option, c.first, "in.png", "out.raw", c.option, c.second},
              std::vector<std::string>{c.option + "=" + c.first, "in.png", c.option, c.second, "out.raw"}}) {
            const pixhdr::Refusable<pixraw::CommandLine> line = pixraw::parse_command_line(args);
            ASSERT_FALSE(line) << testing::PrintToString(args);
            EXPECT_EQ(line.refusal().message, refusal);
            EXPECT_EQ(line.refusal().status, pixhdr::ExitStatus::wrong_arguments);
        }
    }
    const pixhdr::Refusable<pixraw::CommandLine> flags = pixraw::parse_command_line(
        {"--no-dither", "--transparent", "--no-dither", "--fit", "64x64", "--square-pixels", "--square-pixels",
         "--transparent", "in.png", "out.raw"});
    ASSERT_TRUE(flags) << flags.refusal().message;
    EXPECT_FALSE(flags->settings.dither);
    EXPECT_TRUE(flags->settings.transparent);
    EXPECT_TRUE(flags->scaling.square_pixels);
}

// Both programs as a user runs them: -h prints the help on standard output, "-" and a repeated
// option are refused.
TEST(CommandLine, BothProgramsTakeDashHAndRefuseADash)
{
    ScratchFolder scratch("command-line");
    std::vector<std::pair<const char*, std::string>> programs = {{PIXRAW_PATH, "pixraw"}};
#ifdef PIXVIEW_PATH
    programs.emplace_back(PIXVIEW_PATH, "pixview");
#endif
    for (const auto& [path, name] : programs) {
        const RunResult help = run_program(path, {"-h"}, scratch.work(), scratch.root());
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_TRUE(help.out.starts_with("usage: " + name + " [options]")) << help.out;
        EXPECT_EQ(help.err, "");

        const RunResult dash = run_program(path, {"-"}, scratch.work(), scratch.root());
        EXPECT_EQ(dash.status, 1) << name;
        EXPECT_EQ(dash.err, name + ": " + no_dash + "\n");
        EXPECT_EQ(dash.out, "");

        const RunResult twice = run_program(path, {"--fit", "320x200", "--fit", "100x100", "in.png", "out.raw"},
                                            scratch.work(), scratch.root());
        EXPECT_EQ(twice.status, 1) << name;
        EXPECT_EQ(twice.err, name + ": --fit is given twice, 320x200 and 100x100: give it once\n");
        EXPECT_FALSE(std::filesystem::exists(scratch.work() / "out.raw")) << name;
    }
}

}  // namespace

#ifdef PIXVIEW_PATH
// pixview takes pixraw's options but writes no files: --save-palette is refused in one line,
// with a picture named or not.
TEST(CommandLine, PixviewRefusesToSaveAPalette)
{
    ScratchFolder scratch("command-line");
    // The value comes once as a word of its own, with a picture named, and once after an equals
    // sign, with none.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--save-palette", "p.pal", "in.png"}, std::vector<std::string>{"--save-palette=p.gpl"}}) {
        const RunResult result = run_program(PIXVIEW_PATH, args, scratch.work(), scratch.root());
        EXPECT_EQ(result.status, 1) << args.back();
        EXPECT_TRUE(result.err.starts_with("pixview: --save-palette is pixraw's: pixview writes no files")) << result.err;
        EXPECT_FALSE(std::filesystem::exists(scratch.work() / "p.pal"));
        EXPECT_FALSE(std::filesystem::exists(scratch.work() / "p.gpl"));
    }
}
#endif
