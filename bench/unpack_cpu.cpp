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
// bytes or fewer. Two more take pictures anywhere in memory (linear addresses in `far`:
// the packed bytes or pixels, their size, the target, the width and the height):
//
//   far_unpack_entry  the DOS kit's fast unpacker (kit/unpack/unpack_far.S): the packed
//                     block into the target, whole; `result` is 1 when it unpacked
//   far_copy_entry    the pixels' rows copied into the target's, a row at a time, four bytes
//                     a move, each row's source and target segments set as the kit sets
//                     them for an unpacked picture's rows
#include "unpack.h"
#include "unpack_far.h"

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

uint32_t far[5];  // source, its bytes, target, width, height

void far_unpack()
{
    const uint32_t bytes = far[3] * far[4];
    result = unpack_far(far[0], far[1], far[2], bytes, bytes) ? 1 : 0;
}

void far_copy()
{
    for (uint32_t row = 0; row < far[4]; ++row) {
        const uint32_t from = far[0] + row * far[3];
        const uint32_t to = far[2] + row * far[3];
        uint32_t source = from & 15;
        uint32_t destination = to & 15;
        uint32_t words = far[3] >> 2;
        uint32_t bytes = far[3] & 3;
        asm volatile("pushw %%es\n\t"
                     "movw %w[from], %%fs\n\t"
                     "movw %w[to], %%es\n\t"
                     "rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
                     "movl %%edx, %%ecx\n\t"
                     "rep movsb %%fs:(%%esi), %%es:(%%edi)\n\t"
                     "popw %%es"
                     : "+S"(source), "+D"(destination), "+c"(words), "+d"(bytes)
                     : [from] "r"(static_cast<uint16_t>(from >> 4)), [to] "r"(static_cast<uint16_t>(to >> 4))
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
    ".globl far_unpack_entry\n"
    "far_unpack_entry:\n"
    "  calll far_unpack\n"
    "  hlt\n"
    ".globl far_copy_entry\n"
    "far_copy_entry:\n"
    "  calll far_copy\n"
    "  hlt\n"
    ".text\n");
