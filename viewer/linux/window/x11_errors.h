// Xlib's error handling, taken over from its defaults: those print a dump and call exit(),
// whose handlers then wait on a dead connection. Kept apart from the window's code, whose
// names Xlib's header would clash with.
#pragma once

struct SDL_Window;

namespace x11_errors {

// A lost connection to the X server ends the program at once with one line and status 1,
// wherever the program is then: in Xlib, or in a graphics driver that talks to the server
// on a connection of its own and may wait for it forever (a thread watches the socket).
// Errors about a window that another client destroyed only mark it destroyed.
void take_over(SDL_Window* window);

// The program closes the connection itself from now on: its end is no loss.
void closing();

// True once the X server said our window is gone.
bool window_destroyed();

}  // namespace x11_errors
