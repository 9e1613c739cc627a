// pixview: shows the compiled-in picture centred on the 320 x 200 256-colour screen in its
// own palette, waits for a key and returns to text mode.
//
// The same file builds for every platform; only the PC services behind pc_services.h change.
#include "pc_services.h"

#include "picture.h"  // a header written by pixhdr: PICDATA_*, PALDATA, PICDATA

namespace {

// Where a picture's extent lands on one screen axis: centred, and a picture larger than
// the screen shows its middle.
struct Placement {
    int screen_first;
    int picture_first;
    int length;
};

constexpr Placement centred(int picture_length, int screen_length)
{
    if (picture_length <= screen_length)
        return {(screen_length - picture_length) / 2, 0, picture_length};
    return {0, (picture_length - screen_length) / 2, screen_length};
}

constexpr Placement columns = centred(PICDATA_WIDTH, pc::screen_width);
constexpr Placement rows = centred(PICDATA_HEIGHT, pc::screen_height);
constexpr int colours_loaded = PICDATA_COLORS < pc::dac_registers ? PICDATA_COLORS : pc::dac_registers;

void copy_picture()
{
    for (int r = 0; r < rows.length; ++r) {
        const auto line = static_cast<uint16_t>((rows.screen_first + r) * pc::screen_width);
        const char* source = PICDATA[rows.picture_first + r] + columns.picture_first;
        for (int c = 0; c < columns.length; ++c)
            pc::video_ptr.store(static_cast<uint16_t>(line + columns.screen_first + c),
                                static_cast<uint8_t>(source[c]));
    }
}

}  // namespace

int main()
{
    pc::set_video_mode(pc::mode_320x200x256);                  // INT 10h AH=00h AL=13h
    pc::load_dac_block(0, colours_loaded, PALDATA);             // INT 10h AX=1012h BX=0
    copy_picture();                                             // stores into A000:offset
    while (!pc::key_waiting()) {                                // INT 21h AH=0Bh
    }
    pc::read_key();                                             // INT 21h AH=07h
    pc::set_video_mode(pc::mode_80x25_text);                    // INT 10h AH=00h AL=03h
    return 0;
}
