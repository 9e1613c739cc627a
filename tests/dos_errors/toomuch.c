/* Nine full-screen pictures: with the code and the data segment, more memory than DOS
   gives a program. */
#include <pixhdr/picture.h>

#define PICTURE(name) PIXHDR_PIXELS const unsigned char name[200][320] = {{1}};
PICTURE(p1) PICTURE(p2) PICTURE(p3) PICTURE(p4) PICTURE(p5) PICTURE(p6) PICTURE(p7) PICTURE(p8) PICTURE(p9)

int main(void)
{
    return 0;
}
