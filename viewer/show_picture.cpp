// pixview's display sequence: the picture centred on the 320 x 200 256-colour screen in its
// own palette, until a key is pressed.
#include "show_picture.h"

namespace pixview {

namespace {

void copy_picture(const Picture& picture)
{
    const Placement columns = centred(picture.width, vga::screen_width);
    const Placement rows = centred(picture.height, vga::screen_height);
    for (int r = 0; r < rows.length; ++r) {
        const auto line = static_cast<uint16_t>((rows.screen_first + r) * vga::screen_width);
        const unsigned char* source =
            picture.pixels + static_cast<unsigned long>(rows.picture_first + r) * static_cast<unsigned long>(picture.width) +
            columns.picture_first;
        for (int c = 0; c < columns.length; ++c)
            pc::video_ptr.store(static_cast<uint16_t>(line + columns.screen_first + c), source[c]);
    }
}

}  // namespace

void show(const Picture& picture)
{
    const int colours_loaded = picture.colours < vga::dac_registers ? picture.colours : vga::dac_registers;
    pc::set_video_mode(vga::mode_320x200x256);                                        // INT 10h AH=00h AL=13h
    pc::load_dac_block(0, static_cast<uint16_t>(colours_loaded), picture.palette);    // INT 10h AX=1012h BX=0
    copy_picture(picture);                                                            // stores into A000:offset
    while (!pc::key_waiting()) {                                                      // INT 21h AH=0Bh
    }
    pc::read_key();                                                                   // INT 21h AH=07h
    pc::set_video_mode(vga::mode_80x25_text);                                         // INT 10h AH=00h AL=03h
}

}  // namespace pixview
