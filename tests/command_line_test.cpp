// pixraw's command line, which pixview takes too: -h is --help, "-" (standard input or
// output) is refused in one line, and any other argument starting with '-' is an option,
// known or not, until "--".
#include "command_line.h"
#include "program_runner.h"

#include <gtest/gtest.h>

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

// Both programs as a user runs them: -h prints the help on standard output, "-" is refused.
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

        // The dash is what gets reported, although no output name is given. Comparing all of err
        // also proves that nothing but this one line is printed.
        const RunResult dash = run_program(path, {"-"}, scratch.work(), scratch.root());
        EXPECT_EQ(dash.status, 1) << name;
        EXPECT_EQ(dash.err, name + ": " + no_dash + "\n");
        EXPECT_EQ(dash.out, "");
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
