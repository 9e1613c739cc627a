// unpack_far's time in DOSBox, for bench/unpack_instructions.py --dos-kit: each picture of
// unpack_pictures.h (which the script writes: each picture's block, packed whole, in the
// pictures' section outside the data segment, and its pixels' count) unpacked into display
// memory, beside the yardstick, 64,000 bytes copied into display memory four bytes a move
// (rep movsd) from memory that DOS gives. Each case is timed with vga_milliseconds and
// reported in a line "<case> <repeats> <milliseconds>", as bench/dos_speed/bench.c reports
// its own, after a case "nothing" of no body.
#include <pixhdr/vga.h>

#include "dos_speed/report.h"
#include "unpack_far.h"
#include "unpack_pictures.h"

namespace {

uint16_t code_segment()
{
    uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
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
    timed("rep_movsd_64000", 200, [&] { rep_movsd(ax, 0); });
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
