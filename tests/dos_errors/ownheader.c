/* Includes a header of its own that is not there: the compiler's message, as it gives it. */
#include "level.h"

int main(void)
{
    return LEVEL;
}
