// The kit's C functions in a C++ program, on the DOS program's own CPU mode: copies that
// overlap, comparisons, 64-bit division and population counts, and a static object whose
// constructor runs before main and whose destructor runs after it (through atexit). The
// screen tells the test: the constructor sets mode 13h, the destructor text mode; main's
// status is the number of checks that failed.
#include <pixhdr/vga.h>

#include <stdint.h>
#include <string.h>

namespace {

struct Screen {
    Screen() { vga_open(); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen() { vga_close(); }
};
Screen screen;

// Kept from the compiler's constant folding, so that the kit's functions do the work.
template <typename T>
T opaque(T value)
{
    asm volatile("" : "+m"(value));
    return value;
}

int copies()
{
    char text[16] = "abcdefghij";
    int failed = 0;
    memmove(text + 2, text, 6);  // forwards would overwrite what is still to be copied
    failed += memcmp(text, "ababcdefij", 11) != 0;
    memmove(text, text + 3, 5);
    failed += memcmp(text, "bcdefdefij", 11) != 0;
    memset(text + 1, 'x', 3);
    failed += memcmp(text, "bxxxfdefij", 11) != 0;
    failed += memcmp("abc", "abd", 3) >= 0 || memcmp("abd", "abc", 3) <= 0;
    char copy[16];
    memcpy(copy, text, sizeof text);
    failed += memcmp(copy, text, sizeof text) != 0;
    return failed;
}

int arithmetic()
{
    struct Case {
        int64_t dividend, divisor, quotient, remainder;
    };
    const Case cases[] = {
        {1000000000000LL, 7, 142857142857LL, 1},
        {-1000000000000LL, 7, -142857142857LL, -1},
        {1000000000000LL, -3000000000LL, -333, 1000000000},
        {-9, 4, -2, -1},
        {0x7FFFFFFFFFFFFFFFLL, 0x100000001LL, 0x7FFFFFFFLL, 0x80000000LL},
        {5, 1000000000000LL, 0, 5},
    };
    int failed = 0;
    for (const Case& c : cases) {
        failed += opaque(c.dividend) / opaque(c.divisor) != c.quotient;
        failed += opaque(c.dividend) % opaque(c.divisor) != c.remainder;
    }
    failed += opaque(0xFFFFFFFFFFFFFFFFULL) / opaque(10ULL) != 1844674407370955161ULL;
    failed += opaque(0xFFFFFFFFFFFFFFFFULL) % opaque(10ULL) != 5;
    failed += __builtin_popcount(opaque(0xF00F0001U)) != 9;
    failed += __builtin_popcountll(opaque(0x8000000100000003ULL)) != 4;
    return failed;
}

}  // namespace

int main()
{
    return copies() + arithmetic();
}
