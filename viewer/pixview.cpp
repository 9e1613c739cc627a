// pixview: shows the compiled-in picture centred on the 320 x 200 256-colour screen in its
// own palette, waits for a key and returns to text mode.
//
// The same file builds for every platform; only the PC services behind pc_services.h change.
// On Linux, preview/ has a main of its own that also shows a picture named at run time.
#include "show_picture.h"

int main()
{
    pixview::show(pixview::compiled_picture());
    return 0;
}
