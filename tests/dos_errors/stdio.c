/* Includes the C library's header, which the kit does not have. */
#include <stdio.h>

int main(void)
{
    puts("hello");
    return 0;
}
