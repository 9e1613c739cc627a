// The string functions of a DOS program of the pixhdr kit, which gcc and g++ also call by
// themselves in freestanding code, for copies and initialisations. Declared in the kit's
// string.h, which stands in for the C library's: there is no other (no printf, no files,
// no malloc); link.sh names what a program calls that is not here.
//
// Built as 16-bit code (-m16) with DS = ES = SS: a near pointer is an offset in the data
// segment, and the string instructions take it in a 32-bit register whose upper half is 0.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" {

void* memcpy(void* __restrict to, const void* __restrict from, size_t count)
{
    void* const result = to;
    asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return result;
}

// Backwards where the destination starts inside the source, so that no byte is overwritten
// before it is copied.
void* memmove(void* to, const void* from, size_t count)
{
    auto destination = reinterpret_cast<uintptr_t>(to);
    auto source = reinterpret_cast<uintptr_t>(from);
    if (destination <= source || destination >= source + count) {
        asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
        return to;
    }
    destination += count - 1;
    source += count - 1;
    asm volatile("std\n\t"
                 "rep movsb (%%esi), %%es:(%%edi)\n\t"
                 "cld"  // g++'s code expects the direction flag clear
                 : "+D"(destination), "+S"(source), "+c"(count)
                 :
                 : "cc", "memory");
    return to;
}

void* memset(void* to, int value, size_t count)
{
    void* const result = to;
    asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return result;
}

int memcmp(const void* a, const void* b, size_t count)
{
    const auto* left = static_cast<const unsigned char*>(a);
    const auto* right = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

}  // extern "C"
