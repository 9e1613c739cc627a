// The kit's unpacker as 16-bit code, for bench/unpack_instructions.py, which builds it with the
// DOS kit's flags and memcpy (kit/dos/libc/memory.cpp) into a flat image loaded at offset
// 100h of one segment (CS = DS = ES = SS), and counts the instructions each entry runs on the
// emulated CPU until its hlt:
//
//   unpack_entry  the packed bytes (`packed`, `packed_size`) of a picture `width` by `height`
//                 unpacked whole into the work area; `result` is 1 when they unpacked
//   copy_entry    the work area's rows copied a row at a time, four bytes a move (rep movsl,
//                 then rep movsb for the rest), as the kit's DOS side draws a picture's
//                 unpacked rows into display memory (kit/dos/pc_dos.cpp)
//
// Both fit in the one 64 KiB segment: pictures of up to 32,000 pixels, packed to 30,000
// bytes or fewer.
#include "unpack.h"

extern "C" {

unsigned char packed[30000];
uint32_t packed_size;
uint32_t width;
uint32_t height;
unsigned char work[32000 + 16];
int result;

void unpack_picture()
{
    const unpack::Bytes source{packed};
    unpack::Buffer target{work};
    unpack::Layout layout;
    result = unpack::read_layout(source, packed_size, height, layout) &&
             unpack::unpack_band(source, packed_size, layout, width, height, 0, target);
}

void copy_rows()
{
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t source = reinterpret_cast<uintptr_t>(work + row * width);
        uint32_t destination = source + 16;
        uint32_t words = width >> 2;
        uint32_t bytes = width & 3;
        asm volatile("rep movsl (%%esi), %%es:(%%edi)\n\t"
                     "movl %%edx, %%ecx\n\t"
                     "rep movsb (%%esi), %%es:(%%edi)"
                     : "+S"(source), "+D"(destination), "+c"(words), "+d"(bytes)
                     :
                     : "memory");
    }
}

}  // extern "C"

asm(".section .text.entries\n"
    ".globl unpack_entry\n"
    "unpack_entry:\n"
    "  calll unpack_picture\n"
    "  hlt\n"
    ".globl copy_entry\n"
    "copy_entry:\n"
    "  calll copy_rows\n"
    "  hlt\n"
    ".text\n");
