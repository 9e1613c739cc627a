#include "x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace x11_errors {

namespace {

volatile bool destroyed = false;
std::atomic<bool> closing_connection = false;

// Nothing may talk to the server again, so no cleanup that would: one line, and out. Only
// write(2) and _exit(2), as the watching thread may get here while another thread is
// anywhere.
[[noreturn]] void lost_display()
{
    // Xlib and the watching thread may both see it: the first says so and ends the program,
    // the other waits for that.
    static std::atomic_flag reported = ATOMIC_FLAG_INIT;
    if (reported.test_and_set()) {
        while (true)
            ::pause();
    }
    // The program's name (pixview, or the user's own program over the kit), then the display's.
    static char line[320] = "";
    std::size_t length = 0;
    const auto append = [&](const char* text) {
        for (; text != nullptr && *text != '\0' && length < sizeof line - 2; ++text)
            line[length++] = *text;
    };
    append(program_invocation_short_name);
    append(": lost the connection to the display ");
    append(std::getenv("DISPLAY"));
    line[length++] = '\n';
    static_cast<void>(::write(STDERR_FILENO, line, length));
    ::_exit(EXIT_FAILURE);
}

int on_lost_display(Display* /*display*/)
{
    lost_display();
}

// The server closing its end of the connection is the one thing this waits for.
void watch(int connection)
{
    pollfd watched{connection, POLLRDHUP, 0};
    while (!closing_connection) {
        if (::poll(&watched, 1, 200) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            if (closing_connection)
                return;
            lost_display();
        }
    }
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

void watch_connection(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        std::thread(watch, ConnectionNumber(info.info.x11.display)).detach();  // NOLINT(cppcoreguidelines-pro-type-union-access): SDL's own way
}

void closing()
{
    closing_connection = true;
}

bool window_destroyed()
{
    return destroyed;
}

}  // namespace x11_errors
