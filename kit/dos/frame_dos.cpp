// The off-screen frame on a real PC: 64,000 bytes of the program's own memory, reserved by
// the link past the data segment (exe.ld's .frame, from this object's .pixhdr.frame), so
// that the link's memory check counts them and DOS loads the program only where it has
// them. In an object of its own, which only vga_double_buffer pulls in: a program that
// never turns the frame on takes none of it.
#include "frame_dos.h"
#include "pc_services.h"

// The frame's place: nothing in the file, 4000 paragraphs in memory.
asm(R"(
        .section .pixhdr.frame, "aw", @nobits
        .balign 16
        .skip   64000
        .text
)");

namespace pc {

static_assert(vga_hardware::display_bytes == 64000, "the frame's reservation above is one screen");

// Display memory into the frame, four bytes a step: FS = A000h, ES = the frame, put back.
void open_frame()
{
    if (frame_segment == 0) {
        uint16_t code = 0;
        asm("movw %%cs, %0" : "=r"(code));
        uint16_t paragraph = 0;
        asm("movw $__frame_paragraph, %0" : "=r"(paragraph));  // a constant of the link
        frame_segment = static_cast<uint16_t>(code + paragraph);
    }
    uint32_t source = 0;
    uint32_t destination = 0;
    uint32_t words = vga_hardware::display_bytes / 4;
    asm volatile("pushw %%es\n\t"
                 "movw %w[video], %%fs\n\t"
                 "movw %w[frame], %%es\n\t"
                 "rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
                 "popw %%es"
                 : "+S"(source), "+D"(destination), "+c"(words)
                 : [video] "r"(uint16_t{0xA000}), [frame] "r"(frame_segment)
                 : "memory");
}

}  // namespace pc
