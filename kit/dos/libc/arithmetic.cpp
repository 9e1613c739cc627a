// What gcc calls for arithmetic that a 386 has no instruction for: 64-bit division and
// remainders, and population counts (__builtin_popcount, std::popcount).
#include <stdint.h>

namespace {

struct Division {
    uint64_t quotient;
    uint64_t remainder;
};

// Long division, one bit at a time; numbers that fit 32 bits take the processor's own
// division. Dividing by 0 does what a 32-bit division by 0 does: the processor's divide
// error, which DOS reports before it ends the program.
Division divide(uint64_t dividend, uint64_t divisor)
{
    if (divisor == 0) {
        asm volatile("divl %0" : : "r"(0U) : "eax", "edx", "cc");
        return {0, 0};
    }
    if (divisor > dividend)
        return {0, dividend};
    if ((dividend >> 32) == 0) {
        const auto d = static_cast<uint32_t>(dividend);
        const auto s = static_cast<uint32_t>(divisor);
        return {d / s, d % s};
    }
    uint64_t quotient = 0;
    uint64_t remainder = 0;
    for (int bit = 63; bit >= 0; --bit) {
        remainder = remainder << 1 | (dividend >> bit & 1);
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= uint64_t{1} << bit;
        }
    }
    return {quotient, remainder};
}

uint64_t magnitude(int64_t value)
{
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

int64_t with_sign(uint64_t value, bool negative)
{
    return static_cast<int64_t>(negative ? 0 - value : value);
}

int count_ones(uint32_t value)
{
    value = value - (value >> 1 & 0x55555555U);
    value = (value & 0x33333333U) + (value >> 2 & 0x33333333U);
    value = (value + (value >> 4)) & 0x0F0F0F0FU;
    return static_cast<int>((value * 0x01010101U) >> 24);
}

}  // namespace

extern "C" {

// gcc's names for 64-bit /, %, and popcount on a 32-bit processor. The quotient of signed
// numbers rounds towards zero, and the remainder takes the dividend's sign, as C says.
uint64_t __udivdi3(uint64_t dividend, uint64_t divisor)
{
    return divide(dividend, divisor).quotient;
}

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor)
{
    return divide(dividend, divisor).remainder;
}

int64_t __divdi3(int64_t dividend, int64_t divisor)
{
    return with_sign(divide(magnitude(dividend), magnitude(divisor)).quotient, (dividend < 0) != (divisor < 0));
}

int64_t __moddi3(int64_t dividend, int64_t divisor)
{
    return with_sign(divide(magnitude(dividend), magnitude(divisor)).remainder, dividend < 0);
}

int __popcountsi2(uint32_t value)
{
    return count_ones(value);
}

int __popcountdi2(uint64_t value)
{
    return count_ones(static_cast<uint32_t>(value)) + count_ones(static_cast<uint32_t>(value >> 32));
}

}  // extern "C"
