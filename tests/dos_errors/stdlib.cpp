// Includes the C library's header from C++, for malloc, which the kit does not have.
#include <stdlib.h>

int main()
{
    return malloc(4) != nullptr;
}
