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

    // Hands what the user did since the last call to the machine, waiting up to `wait_ms`
    // for something when nothing has come: keys typed to its console input, keys pressed
    // and released to its keyboard. True when the user asked the program to end: a break
    // (Ctrl+C, Ctrl+Break), the screen closed or gone, or, once report_ending_signals was
    // called, SIGINT, SIGTERM or SIGHUP.
    virtual bool take_input(emulated_pc::Machine& machine, int wait_ms) = 0;

    // From now on SIGINT, SIGTERM and SIGHUP are requests that take_input reports, not the
    // program's end.
    virtual void report_ending_signals() = 0;
};

// Nothing, with the reason in `why_not`, when the screen cannot be had here.
std::unique_ptr<Screen> open_window_screen(std::string& why_not);
std::unique_ptr<Screen> open_terminal_screen(std::string& why_not);
