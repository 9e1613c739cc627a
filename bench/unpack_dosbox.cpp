// unpack_far's time in DOSBox, for bench/unpack_instructions.py --dos-kit: each picture of
// unpack_pictures.h (which the script writes: each picture's block, packed whole, in the
// pictures' section outside the data segment, and its pixels' count) unpacked into display
// memory, beside the yardstick, 64,000 bytes copied into display memory four bytes a move
// (rep movsd) from memory that DOS gives. Each case is timed with vga_milliseconds and
// reported in a line "<case> <repeats> <milliseconds>", as bench/dos_speed/bench.c reports
// its own, after a case "nothing" of no body.
#include <pixhdr/vga.h>

#include "unpack_far.h"
#include "unpack_pictures.h"

namespace {

void write_out(const char* text)
{
    uint16_t length = 0;
    while (text[length] != 0)
        ++length;
    asm volatile("int $0x21" : : "a"(0x4000), "b"(1), "c"(length), "d"(text) : "cc", "memory");
}

char* put_number(char* at, uint32_t n)
{
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count != 0)
        *at++ = digits[--count];
    return at;
}

void report(const char* name, uint32_t repeats, uint32_t milliseconds)
{
    char line[64];
    char* at = line;
    while (*name != 0)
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

uint16_t code_segment()
{
    uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// 64,000 bytes from `segment`:0 into display memory, four bytes a move.
void rep_movsd(uint16_t segment)
{
    uint32_t source = 0;
    uint32_t destination = 0;
    uint32_t words = 16000;
    asm volatile("pushw %%es\n\t"
                 "movw %w3, %%fs\n\t"
                 "movw $0xA000, %%ax\n\t"
                 "movw %%ax, %%es\n\t"
                 "rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
                 "popw %%es"
                 : "+S"(source), "+D"(destination), "+c"(words)
                 : "r"(segment)
                 : "ax", "memory");
}

template <class Body>
void timed(const char* name, uint32_t repeats, Body body)
{
    const uint32_t start = vga_milliseconds();
    for (uint32_t i = 0; i < repeats; ++i)
        body();
    report(name, repeats, vga_milliseconds() - start);
}

}  // namespace

int main()
{
    uint16_t ax = 0x4800;  // AH = 48h: 4000 paragraphs for the yardstick's source
    uint16_t bx = 4000;
    bool failed = false;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) : : "cx", "dx", "si", "di", "memory");
    if (failed)
        return 1;
    vga_open();
    vga_milliseconds();  // the timer taken over before the first case
    timed("nothing", 1, [] {});
    timed("rep_movsd_64000", 200, [&] { rep_movsd(ax); });
    bool unpacked = true;
    for (const PackedPicture& picture : packed_pictures) {
        const uint32_t place = uint32_t{code_segment()} * 16 + reinterpret_cast<uintptr_t>(picture.bytes);
        timed(picture.name, 50, [&] {
            unpacked = unpack_far(place, picture.size, 0xA0000, picture.pixels, picture.pixels) && unpacked;
        });
    }
    vga_close();
    return unpacked ? 0 : 2;
}
