/* What the speed benchmarks' programs share (bench.c beside this file, and
   bench/unpack_dosbox.cpp): a case's line "<case> <repeats> <milliseconds>" written to
   standard output, and on DOS the yardstick, 64,000 bytes copied into display memory four
   bytes a move (rep movsd). C and C++, freestanding on DOS. */
#ifndef PIXHDR_BENCH_REPORT_H
#define PIXHDR_BENCH_REPORT_H

#include <stdint.h>

#if defined(PIXHDR_DOS)
static void write_out(const char *text)
{
    unsigned short length = 0;
    while (text[length])
        ++length;
    __asm__ volatile("int $0x21" : : "a"(0x4000), "b"(1), "c"(length), "d"(text) : "cc", "memory");
}
#else
#include <stdio.h>

static void write_out(const char *text)
{
    fputs(text, stdout);
    fflush(stdout);
}
#endif

static char *put_number(char *at, uint32_t n)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = (char)('0' + n % 10);
        n /= 10;
    } while (n);
    while (count)
        *at++ = digits[--count];
    return at;
}

static void report(const char *name, uint32_t repeats, uint32_t milliseconds)
{
    char line[64];
    char *at = line;
    while (*name)
        *at++ = *name++;
    *at++ = ' ';
    at = put_number(at, repeats);
    *at++ = ' ';
    at = put_number(at, milliseconds);
    *at++ = '\r';
    *at++ = '\n';
    *at = 0;
    write_out(line);
}

#if defined(PIXHDR_DOS)
/* 64,000 bytes from segment:offset (offset below 16 leaves them within the segment) into
   display memory at A000:0000, four bytes a move. */
static void rep_movsd(unsigned short segment, uint32_t offset)
{
    uint32_t destination = 0, words = 16000;
    __asm__ volatile("pushw %%es\n\t"
                     "movw %w3, %%fs\n\t"
                     "movw $0xA000, %%ax\n\t"
                     "movw %%ax, %%es\n\t"
                     "rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
                     "popw %%es"
                     : "+S"(offset), "+D"(destination), "+c"(words)
                     : "r"(segment)
                     : "ax", "memory");
}
#endif

#endif
