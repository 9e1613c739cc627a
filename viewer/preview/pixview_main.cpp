// pixview on Linux: shows the compiled-in picture, or the picture named on the command line
// (an HSI Raw file, or a PNG converted with pixraw's options), through the one display
// sequence. A picture that cannot be shown is refused with one line before the screen is
// touched: the window or the terminal is only opened by the first PC service call.
#include "picture_file.h"
#include "pixraw.h"
#include "refusal.h"
#include "show_picture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using pixhdr::ExitStatus;

constexpr const char* usage = "usage: pixview [options] [<picture.raw | picture.png>]";

int fail(const pixhdr::Refusal& refusal)
{
    return pixhdr::report("pixview", refusal);
}

int wrong_arguments(const std::string& message)
{
    return fail({ExitStatus::wrong_arguments, message});
}

}  // namespace

int main(int argc, char** argv)
{
    const pixhdr::Refusable<pixraw::CommandLine> parsed =
        pixraw::parse_options(std::vector<std::string>(argv + 1, argv + argc), "pixview(1)");
    if (!parsed)
        return fail(parsed.refusal());
    const pixraw::CommandLine& line = *parsed;
    if (line.help) {
        static_cast<void>(std::printf("%s\n%sWith no picture, shows the one it was built with. See pixview(1).\n",
                                      usage, pixraw::options_help));
        return static_cast<int>(ExitStatus::done);
    }
    // The viewer writes no files: the palette of what it shows is pixraw's to save.
    if (line.save_palette)
        return wrong_arguments("--save-palette is pixraw's: pixview writes no files (pixraw --save-palette " +
                               *line.save_palette + " picture.png picture.raw)");
    if (line.names.size() > 1)
        return wrong_arguments(usage);
    if (line.names.empty()) {
        if (line.options > 0)
            return wrong_arguments("the options are for converting a PNG, and none is named: " + std::string(usage));
        pixview::show(pixview::compiled_picture());
        return static_cast<int>(ExitStatus::done);
    }

    const pixhdr::Refusable<preview::LoadedPicture> loaded = preview::load_picture(line.names.front(), line);
    if (!loaded)
        return fail(loaded.refusal());
    // Said before the screen is opened, where it stays in sight: the window leaves the
    // terminal as it is, and the terminal's own screen comes back with it once the picture
    // is put away.
    if (!loaded->note.empty())
        static_cast<void>(std::fprintf(stderr, "pixview: %s\n", loaded->note.c_str()));
    pixview::show(loaded->view());
    return static_cast<int>(ExitStatus::done);
}
