// pixview on Linux: shows the compiled-in picture, or the picture named on the command line
// (an HSI Raw file, or a PNG converted with pixraw's options), through the one display
// sequence. A picture that cannot be shown is refused with one line before the screen is
// touched: the window or the terminal is only opened by the first PC service call.
#include "command_line.h"
#include "picture_file.h"
#include "show_picture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* usage = "usage: pixview [options] [<picture.raw | picture.png>]";

int fail(int status, const std::string& message)
{
    static_cast<void>(std::fprintf(stderr, "pixview: %s\n", message.c_str()));
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const pixraw::Parsed parsed = pixraw::parse_options(std::vector<std::string>(argv + 1, argv + argc), "pixview(1)");
    if (!parsed.line)
        return fail(1, parsed.error);
    const pixraw::CommandLine& line = *parsed.line;
    if (line.help) {
        static_cast<void>(std::printf("%s\n%sWith no picture, shows the one it was built with. See pixview(1).\n",
                                      usage, pixraw::options_help));
        return 0;
    }
    if (line.names.size() > 1)
        return fail(1, usage);
    if (line.names.empty()) {
        if (line.options > 0)
            return fail(1, "the options are for converting a PNG, and none is named: " + std::string(usage));
        pixview::show(pixview::compiled_picture());
        return 0;
    }

    const preview::Loaded loaded = preview::load_picture(line.names.front(), line);
    if (!loaded.picture)
        return fail(loaded.status, loaded.message);
    pixview::show(loaded.picture->view());
    return 0;
}
