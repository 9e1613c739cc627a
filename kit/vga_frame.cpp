// The off-screen frame of the kit's API: in a file of its own, so that a DOS program takes
// the frame's 64000 bytes only when it calls vga_double_buffer.
//
// Kept free of the C++ standard library: the DOS build has none.
#include "kit_state.h"
#include "pc_services.h"

#include <pixhdr/vga.h>

namespace {

void show_changed_rows()
{
    if (kit::first_changed >= kit::end_changed)
        return;
    const int width = vga_hardware::screen_width;
    pc::show_frame(static_cast<uint16_t>(kit::first_changed * width),
                   static_cast<uint16_t>((kit::end_changed - kit::first_changed) * width));
    kit::first_changed = vga_hardware::screen_height;
    kit::end_changed = 0;
}

}  // namespace

extern "C" void vga_double_buffer(int on)
{
    if ((on != 0) == (kit::surface == pc::Surface::frame))
        return;
    kit::first_changed = vga_hardware::screen_height;  // nothing changed yet
    kit::end_changed = 0;
    if (on == 0) {
        kit::surface = pc::Surface::display;
        return;
    }
    pc::open_frame();  // a copy of what the screen shows
    kit::show_changes = show_changed_rows;
    kit::surface = pc::Surface::frame;
}
