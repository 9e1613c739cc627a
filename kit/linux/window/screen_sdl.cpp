// The emulated PC's screen in an SDL window.
//
// The viewer writes palette indices into the emulated display memory and 6-bit values into
// the emulated DAC. When either has changed, the 64000 indices go through a table of 256
// ARGB colours (the DAC widened to 8 bits) into one streaming 320 x 200 texture. The
// renderer stretches it over a 320 x 240 logical screen, as a VGA monitor shows mode 13h at
// 4:3 with each pixel 1.2 times as tall as wide, scaled by a whole number with nearest-
// neighbour sampling so that the pixels stay sharp, and letterboxed when the window's shape
// differs. Keys become the bytes the DOS console input would deliver, and their presses and
// releases the held keys of the keyboard, by set-1 scan code.
//
// On X11 a lost connection ends the program at once with one line, and a window that
// another client destroyed (there is no window manager to ask it to close) closes the
// screen like a click (x11_errors.h).
#include "dos_keys.h"
#include "emulated_pc.h"
#include "scoped_environment.h"
#include "screen.h"
#include "x11_errors.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int logical_width = 320;
constexpr int logical_height = 240;

// SDL falls back to drivers that show nothing when there is no display; a viewer there
// would wait for a key that nobody can press. They serve only when asked for by name.
bool is_invisible_driver_not_asked_for(const char* driver)
{
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::strstr(asked, driver) == nullptr;
}

// The largest whole-number scale of the 4:3 screen that fits the desktop with room left for
// the window's frame, which the usable bounds do not count.
int initial_scale()
{
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return 2;
    const int width = usable.w - usable.w / 20;
    const int height = usable.h - usable.h / 20;
    return std::max(1, std::min(width / logical_width, height / logical_height));
}

// Only the window systems that the environment names are tried, so that SDL neither falls
// back to a driver that shows nothing nor prints the complaints of drivers with nothing to
// reach. SDL_VIDEODRIVER, when set, decides instead.
bool choose_video_drivers(std::string& why_not)
{
    if (std::getenv("SDL_VIDEODRIVER") != nullptr)
        return true;
    std::string drivers;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland != '\0')
        drivers = "wayland";
    if (const char* x11 = std::getenv("DISPLAY"); x11 != nullptr && *x11 != '\0')
        drivers += drivers.empty() ? "x11" : ",x11";
    if (drivers.empty()) {
        why_not = "no display: set DISPLAY (X11) or WAYLAND_DISPLAY to show the picture";
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

// SDL's video, started with what the libraries under it read from the environment set for a
// viewer that reads keys and never text. Only while SDL starts: the program's environment is
// as it was afterwards.
int init_video()
{
    // Xlib's own input method, which SDL's X11 driver opens for text input, reads the whole
    // table of compose sequences of the user's locale (or ~/.XCompose) as it opens: half a
    // megabyte of text in a UTF-8 locale, a quarter of the time to the picture. SDL takes the
    // keys of its key events from the keyboard map whatever that table holds, so an empty one
    // serves.
    const ScopedVariable empty_compose_table("XCOMPOSEFILE", "/dev/null");
    // SDL switches to the user's locale to open that input method, so that Xlib reads the
    // files of two locales (the program itself never leaves the C locale); the locale would
    // only change the input method's text.
    const ScopedVariable c_locale("LC_ALL", "C");
    return SDL_Init(SDL_INIT_VIDEO);
}

std::optional<dos_keys::Key> named_key(SDL_Keycode key)
{
    using dos_keys::Key;
    switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::enter;
    case SDLK_ESCAPE: return Key::escape;
    case SDLK_BACKSPACE: return Key::backspace;
    case SDLK_TAB: return Key::tab;
    case SDLK_UP: return Key::up;
    case SDLK_DOWN: return Key::down;
    case SDLK_LEFT: return Key::left;
    case SDLK_RIGHT: return Key::right;
    case SDLK_HOME: return Key::home;
    case SDLK_END: return Key::end;
    case SDLK_INSERT: return Key::insert;
    case SDLK_DELETE: return Key::del;
    case SDLK_PAGEUP: return Key::page_up;
    case SDLK_PAGEDOWN: return Key::page_down;
    case SDLK_F1: return Key::f1;
    case SDLK_F2: return Key::f2;
    case SDLK_F3: return Key::f3;
    case SDLK_F4: return Key::f4;
    case SDLK_F5: return Key::f5;
    case SDLK_F6: return Key::f6;
    case SDLK_F7: return Key::f7;
    case SDLK_F8: return Key::f8;
    case SDLK_F9: return Key::f9;
    case SDLK_F10: return Key::f10;
    case SDLK_F11: return Key::f11;
    case SDLK_F12: return Key::f12;
    default: return std::nullopt;
    }
}

dos_keys::Bytes dos_bytes(const SDL_Keysym& keysym)
{
    if (keysym.sym == SDLK_TAB && (keysym.mod & KMOD_SHIFT) != 0)
        return dos_keys::for_key(dos_keys::Key::back_tab);
    if (const auto key = named_key(keysym.sym))
        return dos_keys::for_key(*key);
    if (keysym.sym < 0x20 || keysym.sym > 0x7E)
        return {};
    const dos_keys::Modifiers modifiers{.shift = (keysym.mod & KMOD_SHIFT) != 0,
                                        .ctrl = (keysym.mod & KMOD_CTRL) != 0,
                                        .caps_lock = (keysym.mod & KMOD_CAPS) != 0};
    return dos_keys::for_character(static_cast<char>(keysym.sym), modifiers);
}

// The set-1 scan code of a key of the keyboard, or 0 for one the kit does not name. The
// keypad's arrows are the grey ones, and either Ctrl or Alt the one Ctrl or Alt.
std::uint8_t set1_scan_code(SDL_Scancode key)
{
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return dos_keys::scan_code_of_character(static_cast<std::uint8_t>('a' + (key - SDL_SCANCODE_A)));
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0)  // 1 to 9, then 0: 02h to 0Bh
        return static_cast<std::uint8_t>(0x02 + (key - SDL_SCANCODE_1));
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10)
        return static_cast<std::uint8_t>(0x3B + (key - SDL_SCANCODE_F1));
    switch (key) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_UP: case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_DOWN: case SDL_SCANCODE_KP_2: return 0x50;
    default: return 0;
    }
}

// Ctrl+C and Ctrl+Break end a DOS program at once.
bool is_break(const SDL_Keysym& keysym)
{
    return (keysym.mod & KMOD_CTRL) != 0 && (keysym.sym == SDLK_c || keysym.sym == SDLK_PAUSE);
}

class WindowScreen final : public Screen {
public:
    WindowScreen(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
        : window_(window), renderer_(renderer), texture_(texture)
    {
    }

    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;
    WindowScreen(WindowScreen&&) = delete;
    WindowScreen& operator=(WindowScreen&&) = delete;

    ~WindowScreen() override
    {
        x11_errors::closing();
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void present(emulated_pc::Machine& machine) override
    {
        const bool changed = machine.take_screen_change();
        if (!changed && !needs_present_)
            return;
        if (changed && machine.shows_graphics())
            update_texture(machine);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (machine.shows_graphics())
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        needs_present_ = false;
        // Once the first frame is there: SDL asks the server for the window's size hints and
        // puts the window in place again, round trips that would only delay the picture.
        if (!minimum_size_set_) {
            SDL_SetWindowMinimumSize(window_, logical_width, logical_height);
            minimum_size_set_ = true;
        }
    }

    bool take_input(emulated_pc::Machine& machine, int wait_ms) override
    {
        SDL_Event event;
        bool ending = false;
        if (wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms) != 0 : SDL_PollEvent(&event) != 0) {
            ending = handle(event, machine);
            while (SDL_PollEvent(&event) != 0)
                ending = handle(event, machine) || ending;
        }
        // As if the user had closed it; SDL's teardown would only ask the server about the
        // window again, and by then its default error handler is back.
        if (x11_errors::window_destroyed())
            std::_Exit(EXIT_SUCCESS);
        return ending;
    }

    // SDL turns SIGINT and SIGTERM into SDL_QUIT already.
    void report_ending_signals() override {}

private:
    void update_texture(const emulated_pc::Machine& machine)
    {
        std::array<Uint32, vga_hardware::dac_registers> colours{};
        std::ranges::transform(machine.dac(), colours.begin(), emulated_pc::to_argb);

        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0)
            return;
        const auto display = machine.display();
        for (int y = 0; y < vga_hardware::screen_height; ++y) {
            // SDL hands out the texture's rows as bytes, each `pitch` long.
            auto* row = reinterpret_cast<Uint32*>(  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
                static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
            const auto* indices = display.data() + static_cast<std::ptrdiff_t>(y) * vga_hardware::screen_width;
            for (int x = 0; x < vga_hardware::screen_width; ++x)
                row[x] = colours[indices[x]];
        }
        SDL_UnlockTexture(texture_);
    }

    // True for a request to end.
    bool handle(const SDL_Event& event, emulated_pc::Machine& machine)
    {
        switch (event.type) {
        case SDL_QUIT:  // the window closed, or SIGINT / SIGTERM
            return true;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:  // its key releases go elsewhere
                machine.release_all_keys();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                needs_present_ = true;
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
            machine.set_key_held(set1_scan_code(event.key.keysym.scancode), true);
            if (is_break(event.key.keysym))
                return true;
            machine.queue_key_bytes(dos_bytes(event.key.keysym).view());
            break;
        case SDL_KEYUP:
            machine.set_key_held(set1_scan_code(event.key.keysym.scancode), false);
            break;
        default:
            break;
        }
        return false;
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    bool needs_present_ = true;
    bool minimum_size_set_ = false;
};

}  // namespace

std::unique_ptr<Screen> open_window_screen(std::string& why_not)
{
    if (!choose_video_drivers(why_not))
        return nullptr;
    x11_errors::take_over();
    if (init_video() != 0) {
        why_not = std::string("no display: ") + SDL_GetError();
        if (const char* name = std::getenv("DISPLAY"); name != nullptr && *name != '\0')
            why_not += " (cannot reach the X display " + std::string(name) + ")";
        return nullptr;
    }

    if (is_invisible_driver_not_asked_for(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        why_not = "no display: set DISPLAY (X11) or WAYLAND_DISPLAY to show the picture";
        return nullptr;
    }

    // The software renderer's frame goes to the window through the window system itself,
    // not through an OpenGL texture (SDL's default), so no graphics driver is loaded.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int scale = initial_scale();
    SDL_Window* window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          logical_width * scale, logical_height * scale, SDL_WINDOW_RESIZABLE);
    // SDL's software renderer: a 320 x 200 picture scaled by a whole number needs no graphics
    // driver, and without one the window opens and closes quickly everywhere (a driver's
    // threads and caches also make a lost display slow to end).
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer != nullptr
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                   vga_hardware::screen_width, vga_hardware::screen_height)
                               : nullptr;
    if (texture == nullptr) {
        why_not = std::string("cannot open a window: ") + SDL_GetError();
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }

    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        x11_errors::watch_connection(window);
    SDL_RenderSetLogicalSize(renderer, logical_width, logical_height);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    // On the texture itself: the SDL_RENDER_SCALE_QUALITY hint would be overridden by the
    // environment variable of the same name.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return std::make_unique<WindowScreen>(window, renderer, texture);
}
