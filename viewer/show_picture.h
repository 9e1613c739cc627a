// The viewer's display sequence, over any picture: the compiled-in one or, on Linux, one
// read at run time.
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include <pixhdr/picture.h>

namespace pixview {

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

// Sets mode 13h, loads the palette (its first 256 colours), draws the picture centred,
// waits for a key and sets text mode again.
void show(const pixhdr_picture& picture);

// The picture of the header this program is built with (picture.h, written by pixhdr).
pixhdr_picture compiled_picture();

}  // namespace pixview
