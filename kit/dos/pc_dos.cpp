// The PC services on a real PC under DOS: the BIOS video service, VGA display memory at
// segment A000h, the VGA's status port, the BIOS timer and the DOS console input.
//
// Built as 16-bit code by g++ (-m16) with no standard library (libc/ has what g++ calls by
// itself). The startup code sets DS = ES = SS to the one data segment, so a near pointer is
// the offset that ES:DX needs; the pictures' pixels lie outside it.
#include "pc_services.h"

namespace {

constexpr uint16_t video_segment = 0xA000;

uint16_t offset_of(const void* pointer)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

uint16_t code_segment()
{
    uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// Some BIOSes change registers they do not return anything in; the compiler is told so.
uint16_t dos_call(uint16_t ax)
{
    asm volatile("int $0x21" : "+a"(ax) : : "bx", "cx", "dx", "si", "di", "cc", "memory");
    return ax;
}

}  // namespace

namespace pc {

VideoMemory video_ptr;

void set_video_mode(uint8_t mode)
{
    uint16_t ax = mode;  // AH = 00h, AL = mode
    asm volatile("int $0x10" : "+a"(ax) : : "bx", "cx", "dx", "si", "di", "cc", "memory");
}

void load_dac_block(uint16_t first, uint16_t count, const unsigned char* rgb)
{
    uint16_t ax = 0x1012;
    uint16_t dx = offset_of(rgb);
    asm volatile("int $0x10"
                 : "+a"(ax), "+b"(first), "+c"(count), "+d"(dx)
                 :
                 : "si", "di", "cc", "memory");
}

// g++ has no far pointers in C++: ES is pointed at display memory for the one store and
// put back at once, since the compiler's string instructions rely on ES = DS.
void VideoMemory::store(uint16_t offset, uint8_t index)
{
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%es\n\t"
                 "movb %b[index], %%es:(%k[offset])\n\t"
                 "popw %%es"
                 :
                 : [segment] "r"(video_segment), [index] "q"(index), [offset] "r"(uint32_t{offset})
                 : "memory");
}

bool key_waiting()
{
    return (dos_call(0x0B00) & 0xFF) == 0xFF;  // AH = 0Bh: AL = FFh when a character waits
}

uint8_t read_key()
{
    return static_cast<uint8_t>(dos_call(0x0700) & 0xFF);  // AH = 07h: AL = the character
}

// A picture's pixels lie outside the data segment (exe.ld): pixel_place is their offset in
// the image, from CS:0. A run is read through FS, set to the paragraph that its first byte
// lies in, from an offset below 16: it never reaches a segment's end. g++'s code relies on
// ES = DS, so ES is put back; it uses neither FS nor GS.
void draw_pixels(const void* pixel_place, uint32_t from, uint16_t to, uint16_t count, int key)
{
    if (count == 0)
        return;
    const uint32_t place = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pixel_place)) + from;
    const auto segment = static_cast<uint16_t>(code_segment() + (place >> 4));
    uint32_t source = place & 0x0F;
    uint32_t destination = to;
    uint32_t left = count;
    if (key < 0) {
        asm volatile("pushw %%es\n\t"
                     "movw %w[segment], %%fs\n\t"
                     "movw %w[video], %%es\n\t"
                     "rep movsb %%fs:(%%esi), %%es:(%%edi)\n\t"
                     "popw %%es"
                     : "+S"(source), "+D"(destination), "+c"(left)
                     : [segment] "r"(segment), [video] "r"(video_segment)
                     : "memory");
        return;
    }
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%fs\n\t"
                 "movw %w[video], %%es\n"
                 "1:\n\t"
                 "movb %%fs:(%%esi), %%al\n\t"
                 "incl %%esi\n\t"
                 "cmpb %b[key], %%al\n\t"
                 "je 2f\n\t"
                 "movb %%al, %%es:(%%edi)\n"
                 "2:\n\t"
                 "incl %%edi\n\t"
                 "decl %%ecx\n\t"
                 "jnz 1b\n\t"
                 "popw %%es"
                 : "+S"(source), "+D"(destination), "+c"(left)
                 : [segment] "r"(segment), [video] "r"(video_segment), [key] "q"(static_cast<uint8_t>(key))
                 : "ax", "cc", "memory");
}

// Four bytes a store.
void fill_display(uint8_t index)
{
    uint32_t destination = 0;
    uint32_t left = vga_hardware::display_bytes / 4;
    asm volatile("pushw %%es\n\t"
                 "movw %w[video], %%es\n\t"
                 "rep stosl %%eax, %%es:(%%edi)\n\t"
                 "popw %%es"
                 : "+D"(destination), "+c"(left)
                 : "a"(index * 0x01010101U), [video] "r"(video_segment)
                 : "memory");
}

void wait_retrace()
{
    constexpr uint16_t input_status = 0x3DA;
    constexpr uint8_t retrace = 0x08;
    const auto status = [] {
        uint8_t value = 0;
        asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(input_status));
        return value;
    };
    while ((status() & retrace) != 0) {  // the end of a retrace already under way
    }
    while ((status() & retrace) == 0) {
    }
}

// The BIOS data area's dword at 0040:006Ch, read with interrupts off so that the timer's
// interrupt cannot change it between its two halves.
uint32_t timer_ticks()
{
    uint32_t ticks = 0;
    asm volatile("pushw %%es\n\t"
                 "movw $0x40, %%ax\n\t"
                 "movw %%ax, %%es\n\t"
                 "pushfw\n\t"
                 "cli\n\t"
                 "movl %%es:0x6C, %0\n\t"
                 "popfw\n\t"
                 "popw %%es"
                 : "=r"(ticks)
                 :
                 : "ax", "memory");
    return ticks;
}

}  // namespace pc
