// Xlib's error handling, taken over from its defaults: those print a dump and call exit(),
// whose handlers then wait on a dead connection. Kept apart from the window's code, whose
// names Xlib's header would clash with.
#pragma once

struct SDL_Window;

namespace x11_errors {

// Before SDL starts: a lost connection to the X server ends the program at once with one
// line and status 1, and errors about a window that another client destroyed only mark it
// destroyed. SDL keeps the handlers it finds and puts them back when it quits, so they hold
// through its teardown too.
void take_over();

// Once the window is open: a thread watches the connection, so that its loss ends the
// program wherever the program is then.
void watch_connection(SDL_Window* window);

// The program closes the connection itself from now on: its end is no loss.
void closing();

// True once the X server said our window is gone.
bool window_destroyed();

}  // namespace x11_errors
