/* Eight full-screen pictures, which fit, and the work area of a full-screen packed picture
   (as a packed picture's source asks for it), which does not fit beside them. */
#include <pixhdr/picture.h>

#define PICTURE(name) PIXHDR_PIXELS const unsigned char name[200][320] = {{1}};
PICTURE(p1) PICTURE(p2) PICTURE(p3) PICTURE(p4) PICTURE(p5) PICTURE(p6) PICTURE(p7) PICTURE(p8)

__asm__(".comm pixhdr_unpack_area, 64000, 16");

int main(void)
{
    return 0;
}
