#include "x11_errors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace x11_errors {

namespace {

volatile bool destroyed = false;

// Nothing may talk to the server again, so no cleanup that would: one line, and out.
int on_lost_display(Display* /*display*/)
{
    const char* name = std::getenv("DISPLAY");
    static_cast<void>(std::fprintf(stderr, "pixview: lost the connection to the display %s\n",
                                   name != nullptr ? name : ""));
    static_cast<void>(std::fflush(stderr));
    // cppcheck-suppress missingReturn ; _exit() does not return
    ::_exit(EXIT_FAILURE);
}

int on_error(Display* /*display*/, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        destroyed = true;
    return 0;
}

}  // namespace

void take_over()
{
    XSetIOErrorHandler(on_lost_display);
    XSetErrorHandler(on_error);
}

bool window_destroyed()
{
    return destroyed;
}

}  // namespace x11_errors
