// Where the emulated PC's screen is shown and its keys come from: a window, or the terminal
// when no window can be opened.
#pragma once

#include "emulated_pc.h"

#include <memory>
#include <string>

class Screen {
public:
    virtual ~Screen() = default;

    // Shows the machine's screen when it changed or needs drawing again.
    virtual void present(emulated_pc::Machine& machine) = 0;

    // Waits briefly for input and hands keys to the machine's console input. Ends the
    // program on a break (Ctrl+C) or when the user closes the screen.
    virtual void wait_for_input(emulated_pc::Machine& machine) = 0;
};

// Nothing, with the reason in `why_not`, when the screen cannot be had here.
std::unique_ptr<Screen> open_window_screen(std::string& why_not);
std::unique_ptr<Screen> open_terminal_screen(std::string& why_not);
