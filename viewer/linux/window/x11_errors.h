// Xlib's error handling, taken over from its defaults: those print a dump and call exit(),
// whose handlers then wait on a dead connection. Kept apart from the window's code, whose
// names Xlib's header would clash with.
#pragma once

namespace x11_errors {

// A lost connection to the X server ends the program at once with one line and status 1;
// errors about a window that another client destroyed only mark it destroyed.
void take_over();

// True once the X server said our window is gone.
bool window_destroyed();

}  // namespace x11_errors
