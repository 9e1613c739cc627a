// The emulated PC's screen in the terminal, for where no window can be opened: the picture
// drawn with half-block characters in 24-bit colour (or the nearest of xterm's 256), on the
// terminal's alternate screen, and the keyboard read in raw mode.
//
// A terminal sends keys as they are typed and repeated, never their release, and repeats
// only the last key held: a key counts as held for held_after_press after it is typed and
// held_after_repeat after each repeat, and until another key comes. A key held down thus
// stays held through the terminal's delay before its first repeat (under 700 ms on the
// usual settings), and a tap holds it for that long.
//
// The terminal is put back as it was on every way out: a key, Ctrl+C, or any signal whose
// default action ends the program, a crash included. The signal handlers do only what is
// safe there, then let the signal take its default course. It is put back too while the
// program is stopped (SIGTSTP), so that the shell has its terminal as it was, and set up
// again, the whole frame redrawn, when the program goes on (SIGCONT). Ctrl+Z stops nothing:
// in raw mode it is a key, which DOS programs read as byte 1Ah. A terminal that cannot place
// the cursor (TERM unset, empty or "dumb") is refused before anything is changed.
#include "dos_keys.h"
#include "ending_signals.h"
#include "screen.h"
#include "terminal_keys.h"
#include "terminal_picture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

// How long one status test waits for keys, and how long an Escape waits for the rest of a
// sequence before it counts as the Escape key.
constexpr int escape_wait_ms = 50;

using clock = std::chrono::steady_clock;
constexpr auto held_after_press = std::chrono::milliseconds(700);
constexpr auto held_after_repeat = std::chrono::milliseconds(100);

constexpr char enter_screen[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char leave_screen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// What the signal handlers need to put the terminal back and set it up again; set once the
// terminal is changed.
int output_fd = STDOUT_FILENO;
int input_fd = -1;
termios saved_mode{};
termios raw_mode{};
volatile std::sig_atomic_t terminal_changed = 0;  // raw mode and the alternate screen are on
volatile std::sig_atomic_t screen_open = 0;       // until the screen ends: a SIGCONT sets it up again
volatile std::sig_atomic_t continued = 0;         // a SIGCONT came since the last SIGTSTP
volatile std::sig_atomic_t redraw_all = 0;        // resized, or shown again after a stop
volatile std::sig_atomic_t report_ending = 0;     // SIGINT, SIGTERM and SIGHUP are requests
volatile std::sig_atomic_t ending_requested = 0;  // one of them came

using pixhdr::ending_signals;
// Signals the parent told us to ignore (nohup) stay ignored.
bool ignored[NSIG] = {};
bool ignored_stop = false;  // SIGTSTP

// Async-signal-safe: write(2) and poll(2). A terminal may take text in parts, or be
// non-blocking and take none for a while: the rest waits until it can be written.
void write_all(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, 1000) < 0 && errno != EINTR)
                return;
            continue;
        }
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void restore_terminal()
{
    if (terminal_changed == 0)
        return;
    terminal_changed = 0;
    write_all(output_fd, leave_screen, sizeof leave_screen - 1);
    ::tcsetattr(input_fd, TCSAFLUSH, &saved_mode);
}

bool is_request(int signal)
{
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

void on_ending_signal(int signal)
{
    if (report_ending != 0 && is_request(signal)) {
        ending_requested = 1;
        return;
    }
    restore_terminal();
    static_cast<void>(std::signal(signal, SIG_DFL));
    static_cast<void>(std::raise(signal));
}

// Async-signal-safe: only tcsetattr(3) and write(2). Nothing is flushed: keys typed since
// are the program's.
void set_up_terminal()
{
    ::tcsetattr(input_fd, TCSANOW, &raw_mode);
    terminal_changed = 1;
    write_all(output_fd, enter_screen, sizeof enter_screen - 1);
    redraw_all = 1;
}

void on_continue(int /*signal*/)
{
    const int saved_errno = errno;
    if (screen_open != 0)
        set_up_terminal();  // the shell may have changed the terminal while we were stopped
    continued = 1;
    errno = saved_errno;
}

// The terminal as it was, then the stop the signal asks for, by its default action. Once
// going on, the terminal is set up again: by on_continue(), which runs before the default
// action returns here, or here when no SIGCONT came because the stop did not happen (the
// kernel ignores SIGTSTP in a process group that no shell watches, which could never go on).
void on_stop(int signal)
{
    const int saved_errno = errno;
    restore_terminal();
    continued = 0;
    struct sigaction action {};
    struct sigaction ours {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, &ours);
    static_cast<void>(std::raise(signal));
    sigset_t stop{};
    sigemptyset(&stop);
    sigaddset(&stop, signal);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here, until a SIGCONT
    ::sigaction(signal, &ours, nullptr);
    if (continued == 0 && screen_open != 0)
        set_up_terminal();
    errno = saved_errno;
}

void on_resize(int /*signal*/) { redraw_all = 1; }

void install_handlers()
{
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_ending_signal;
    for (const int signal : ending_signals) {
        struct sigaction current {};
        ignored[signal] = ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
        if (!ignored[signal])
            ::sigaction(signal, &action, nullptr);
    }
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_resize;
    ::sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = on_continue;
    ::sigaction(SIGCONT, &action, nullptr);
    struct sigaction current {};
    ignored_stop = ::sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
    if (!ignored_stop) {
        action.sa_handler = on_stop;
        ::sigaction(SIGTSTP, &action, nullptr);
    }
}

void restore_handlers()
{
    for (const int signal : ending_signals)
        static_cast<void>(std::signal(signal, ignored[signal] ? SIG_IGN : SIG_DFL));
    static_cast<void>(std::signal(SIGWINCH, SIG_DFL));
    static_cast<void>(std::signal(SIGCONT, SIG_DFL));
    static_cast<void>(std::signal(SIGTSTP, ignored_stop ? SIG_IGN : SIG_DFL));
}

terminal_picture::Colours announced_colours()
{
    const char* colour_term = std::getenv("COLORTERM");
    const bool true_colour = colour_term != nullptr &&
                             (std::strcmp(colour_term, "truecolor") == 0 || std::strcmp(colour_term, "24bit") == 0);
    return true_colour ? terminal_picture::Colours::true_colour : terminal_picture::Colours::xterm_256;
}

terminal_picture::Layout current_layout()
{
    winsize size{};
    if (::ioctl(output_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return terminal_picture::fit_screen(80, 24);
    return terminal_picture::fit_screen(size.ws_col, size.ws_row);
}

bool input_ready(int timeout_ms)
{
    pollfd watched{input_fd, POLLIN, 0};
    return ::poll(&watched, 1, timeout_ms) > 0;
}

class TerminalScreen final : public Screen {
public:
    TerminalScreen() : frame_(current_layout(), announced_colours()) {}

    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;
    TerminalScreen(TerminalScreen&&) = delete;
    TerminalScreen& operator=(TerminalScreen&&) = delete;

    ~TerminalScreen() override
    {
        screen_open = 0;
        restore_terminal();
        restore_handlers();
        if (input_fd != STDIN_FILENO)
            ::close(input_fd);
    }

    void present(emulated_pc::Machine& machine) override
    {
        const bool changed = machine.take_screen_change();
        if (redraw_all != 0) {
            redraw_all = 0;
            frame_ = terminal_picture::Frame(current_layout(), announced_colours());
            write_all(output_fd, "\x1b[0m\x1b[2J", 8);
        } else if (!changed && drawn_) {
            return;
        }
        const std::string text = frame_.update(machine);
        write_all(output_fd, text.data(), text.size());
        drawn_ = true;
    }

    bool take_input(emulated_pc::Machine& machine, int wait_ms) override
    {
        release_keys_due(machine);
        if (!input_ready(wait_ms))
            return ending_requested != 0 || gone_;
        terminal_keys::Keys keys = read_keys();
        while (parser_.waiting_for_more()) {
            if (!input_ready(escape_wait_ms)) {
                const terminal_keys::Keys escape = parser_.timed_out();
                keys.dos_bytes.insert(keys.dos_bytes.end(), escape.dos_bytes.begin(), escape.dos_bytes.end());
                break;
            }
            const terminal_keys::Keys more = read_keys();
            keys.dos_bytes.insert(keys.dos_bytes.end(), more.dos_bytes.begin(), more.dos_bytes.end());
            keys.break_pressed = keys.break_pressed || more.break_pressed;
        }
        machine.queue_key_bytes(keys.dos_bytes);
        hold_keys(machine, keys.dos_bytes);
        return keys.break_pressed || ending_requested != 0 || gone_;  // Ctrl+C, as DOS's break
    }

    void report_ending_signals() override { report_ending = 1; }

private:
    terminal_keys::Keys read_keys()
    {
        std::uint8_t bytes[64];
        const ssize_t count = ::read(input_fd, bytes, sizeof bytes);
        if (count == 0)
            gone_ = true;  // the terminal is gone: no key can come any more
        if (count <= 0)
            return {};
        return parser_.feed({bytes, static_cast<std::size_t>(count)});
    }

    // The keys of the console bytes just typed: an extended key's scan code follows its 0.
    void hold_keys(emulated_pc::Machine& machine, const std::vector<std::uint8_t>& bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint8_t scan_code =
                bytes[i] == 0 && i + 1 < bytes.size() ? bytes[++i] : dos_keys::scan_code_of_character(bytes[i]);
            if (scan_code == 0 || scan_code >= release_at_.size())
                continue;
            const bool repeat = machine.key_held(scan_code);
            for (std::size_t other = 0; other < release_at_.size(); ++other)  // the terminal repeats one key
                if (other != scan_code)
                    machine.set_key_held(static_cast<std::uint8_t>(other), false);
            machine.set_key_held(scan_code, true);
            release_at_[scan_code] = clock::now() + (repeat ? held_after_repeat : held_after_press);
        }
    }

    void release_keys_due(emulated_pc::Machine& machine) const
    {
        const auto now = clock::now();
        for (std::size_t key = 0; key < release_at_.size(); ++key)
            if (machine.key_held(static_cast<std::uint8_t>(key)) && now >= release_at_[key])
                machine.set_key_held(static_cast<std::uint8_t>(key), false);
    }

    terminal_picture::Frame frame_;
    terminal_keys::Parser parser_;
    std::array<clock::time_point, 128> release_at_{};
    bool drawn_ = false;
    bool gone_ = false;
};

}  // namespace

std::unique_ptr<Screen> open_terminal_screen(std::string& why_not)
{
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
        why_not = std::string("the terminal (TERM=") + (term != nullptr ? term : "") + ") cannot place the cursor";
        return nullptr;
    }
    input_fd = ::isatty(STDIN_FILENO) != 0 ? STDIN_FILENO : ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (input_fd < 0 || ::tcgetattr(input_fd, &saved_mode) != 0) {
        why_not = "no terminal to read keys from";
        return nullptr;
    }
    raw_mode = saved_mode;
    ::cfmakeraw(&raw_mode);
    raw_mode.c_cc[VMIN] = 0;
    raw_mode.c_cc[VTIME] = 0;

    install_handlers();
    if (::tcsetattr(input_fd, TCSAFLUSH, &raw_mode) != 0) {
        restore_handlers();
        why_not = "cannot put the terminal into raw mode";
        return nullptr;
    }
    terminal_changed = 1;
    screen_open = 1;
    write_all(output_fd, enter_screen, sizeof enter_screen - 1);
    return std::make_unique<TerminalScreen>();
}
