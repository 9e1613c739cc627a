// The viewer's display sequence, over any picture: the compiled-in one or, on Linux, one
// read at run time.
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include "pc_services.h"

namespace pixview {

// A palettised picture as the viewer shows it.
struct Picture {
    int width;
    int height;
    int colours;                   // palette entries; at most 256 are loaded into the DAC
    const unsigned char* palette;  // colours * 3 bytes of 6-bit DAC values, red, green, blue
    const unsigned char* pixels;   // width * height indices, rows top first
};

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

// Sets mode 13h, loads the palette, copies the pixels centred, waits for a key and sets
// text mode again.
void show(const Picture& picture);

// The picture of the header this program is built with (picture.h, written by pixhdr).
Picture compiled_picture();

}  // namespace pixview
