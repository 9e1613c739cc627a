// The PC services in an SDL window.
//
// The viewer writes palette indices into the emulated display memory and 6-bit values into
// the emulated DAC. When either has changed, the 64000 indices go through a table of 256
// ARGB colours (the DAC widened to 8 bits) into one streaming 320 x 200 texture. The
// renderer stretches it over a 320 x 240 logical screen, as a VGA monitor shows mode 13h at
// 4:3 with each pixel 1.2 times as tall as wide, scaled by a whole number with nearest-
// neighbour sampling so that the pixels stay sharp, and letterboxed when the window's shape
// differs. Keys become the bytes the DOS console input would deliver.
#include "dos_keys.h"
#include "emulated_pc.h"
#include "pc_services.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int logical_width = 320;
constexpr int logical_height = 240;

// How long one status test may wait for window events: short enough that a key is seen at
// once, long enough that waiting costs next to no processor time.
constexpr Uint32 event_wait_ms = 20;

emulated_pc::Machine machine;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool needs_present = true;
};
std::optional<Window> screen;

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "pixview: %s\n", why.c_str());
    std::exit(EXIT_FAILURE);
}

// SDL falls back to drivers that show nothing when there is no display; a viewer there
// would wait for a key that nobody can press. They serve only when asked for by name.
bool is_invisible_driver_not_asked_for(const char* driver)
{
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)
        return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::strstr(asked, driver) == nullptr;
}

void close_window()
{
    if (!screen)
        return;
    SDL_DestroyTexture(screen->texture);
    SDL_DestroyRenderer(screen->renderer);
    SDL_DestroyWindow(screen->window);
    screen.reset();
    SDL_Quit();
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
void choose_video_drivers()
{
    if (std::getenv("SDL_VIDEODRIVER") != nullptr)
        return;
    std::string drivers;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland != '\0')
        drivers = "wayland";
    if (const char* x11 = std::getenv("DISPLAY"); x11 != nullptr && *x11 != '\0')
        drivers += drivers.empty() ? "x11" : ",x11";
    if (drivers.empty())
        fail("no display: set DISPLAY (X11) or WAYLAND_DISPLAY to show the picture");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

void open_window()
{
    choose_video_drivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        fail(std::string("no display: ") + SDL_GetError());
    if (is_invisible_driver_not_asked_for(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        fail("no display: set DISPLAY (X11) or WAYLAND_DISPLAY to show the picture");
    }

    Window w;
    const int scale = initial_scale();
    w.window = SDL_CreateWindow("pixview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, logical_width * scale,
                                logical_height * scale, SDL_WINDOW_RESIZABLE);
    if (w.window != nullptr)
        w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (w.renderer != nullptr)
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      emulated_pc::screen_width, emulated_pc::screen_height);
    if (w.texture == nullptr)
        fail(std::string("cannot open a window: ") + SDL_GetError());

    SDL_SetWindowMinimumSize(w.window, logical_width, logical_height);
    SDL_RenderSetLogicalSize(w.renderer, logical_width, logical_height);
    SDL_RenderSetIntegerScale(w.renderer, SDL_TRUE);
    // On the texture itself: the SDL_RENDER_SCALE_QUALITY hint would be overridden by the
    // environment variable of the same name.
    SDL_SetTextureScaleMode(w.texture, SDL_ScaleModeNearest);
    screen = w;
    std::atexit(close_window);
}

void ensure_window()
{
    if (!screen)
        open_window();
}

void update_texture()
{
    std::array<Uint32, emulated_pc::dac_registers> colours{};
    std::ranges::transform(machine.dac(), colours.begin(), emulated_pc::to_argb);

    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(screen->texture, nullptr, &pixels, &pitch) != 0)
        return;
    const auto display = machine.display();
    for (int y = 0; y < emulated_pc::screen_height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
        const auto* indices = display.data() + y * emulated_pc::screen_width;
        for (int x = 0; x < emulated_pc::screen_width; ++x)
            row[x] = colours[indices[x]];
    }
    SDL_UnlockTexture(screen->texture);
}

void present_if_needed()
{
    const bool changed = machine.take_screen_change();
    if (!changed && !screen->needs_present)
        return;
    if (changed && machine.shows_graphics())
        update_texture();
    SDL_SetRenderDrawColor(screen->renderer, 0, 0, 0, 255);
    SDL_RenderClear(screen->renderer);
    if (machine.shows_graphics())
        SDL_RenderCopy(screen->renderer, screen->texture, nullptr, nullptr);
    SDL_RenderPresent(screen->renderer);
    screen->needs_present = false;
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
    if (const auto key = named_key(keysym.sym))
        return dos_keys::for_key(*key);
    if (keysym.sym < 0x20 || keysym.sym > 0x7E)
        return {};
    const dos_keys::Modifiers modifiers{.shift = (keysym.mod & KMOD_SHIFT) != 0,
                                        .ctrl = (keysym.mod & KMOD_CTRL) != 0,
                                        .caps_lock = (keysym.mod & KMOD_CAPS) != 0};
    return dos_keys::for_character(static_cast<char>(keysym.sym), modifiers);
}

// Ctrl+C and Ctrl+Break end a DOS program at once.
bool is_break(const SDL_Keysym& keysym)
{
    return (keysym.mod & KMOD_CTRL) != 0 && (keysym.sym == SDLK_c || keysym.sym == SDLK_PAUSE);
}

void handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:  // the window closed, or SIGINT / SIGTERM
        std::exit(EXIT_SUCCESS);
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            screen->needs_present = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (is_break(event.key.keysym))
            std::exit(EXIT_SUCCESS);
        machine.queue_key_bytes(dos_bytes(event.key.keysym).view());
        break;
    default:
        break;
    }
}

// Shows what changed, then waits briefly for window events and handles them all.
void pump_events()
{
    present_if_needed();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, event_wait_ms) != 0) {
        handle(event);
        while (SDL_PollEvent(&event) != 0)
            handle(event);
    }
    present_if_needed();
}

}  // namespace

namespace pc {

VideoMemory video_ptr;

void set_video_mode(uint8_t mode)
{
    ensure_window();
    machine.set_video_mode(mode);
    if (!machine.shows_graphics())
        present_if_needed();
}

void load_dac_block(uint16_t first, uint16_t count, const unsigned char* rgb)
{
    ensure_window();
    machine.load_dac_block(first, count, rgb);
}

void VideoMemory::store(uint16_t offset, uint8_t index)
{
    machine.store(offset, index);
}

bool key_waiting()
{
    ensure_window();
    if (!machine.key_waiting())
        pump_events();
    return machine.key_waiting();
}

uint8_t read_key()
{
    while (!key_waiting()) {
    }
    return machine.read_key();
}

}  // namespace pc
