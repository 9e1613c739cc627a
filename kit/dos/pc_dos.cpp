// The PC services on a real PC under DOS: the BIOS video service, VGA display memory at
// segment A000h and the off-screen frame (opened by frame_dos.cpp), the VGA's status port,
// the BIOS timer and the DOS console input.
//
// Built as 16-bit code by g++ (-m16) with no standard library (libc/ has what g++ calls by
// itself). The startup code sets DS = ES = SS to the one data segment, so a near pointer is
// the offset that ES:DX needs; the pictures' pixels lie outside it.
#include "frame_dos.h"
#include "pc_services.h"

namespace pc {

uint16_t frame_segment = 0;

}  // namespace pc

namespace {

constexpr uint16_t video_segment = 0xA000;

// The BIOS timer's count when mode 13h was last set, and the last time vga_milliseconds gave.
uint32_t ticks_at_open = 0;
uint32_t last_milliseconds = 0;

uint16_t segment_of(pc::Surface surface)
{
    return surface == pc::Surface::frame && pc::frame_segment != 0 ? pc::frame_segment : video_segment;
}

// `count` bytes from FS:source to ES:destination, four at a time, segments as given.
void copy_far(uint16_t from_segment, uint32_t source, uint16_t to_segment, uint32_t destination, uint32_t count)
{
    uint32_t words = count >> 2;
    uint32_t bytes = count & 3;
    asm volatile("pushw %%es\n\t"
                 "movw %w[from], %%fs\n\t"
                 "movw %w[to], %%es\n\t"
                 "rep movsl %%fs:(%%esi), %%es:(%%edi)\n\t"
                 "movl %%edx, %%ecx\n\t"
                 "rep movsb %%fs:(%%esi), %%es:(%%edi)\n\t"
                 "popw %%es"
                 : "+S"(source), "+D"(destination), "+c"(words), "+d"(bytes)
                 : [from] "r"(from_segment), [to] "r"(to_segment)
                 : "memory");
}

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

uint32_t timer_ticks();

void set_video_mode(uint8_t mode)
{
    uint16_t ax = mode;  // AH = 00h, AL = mode
    asm volatile("int $0x10" : "+a"(ax) : : "bx", "cx", "dx", "si", "di", "cc", "memory");
    if (mode == vga_hardware::mode_320x200x256) {
        ticks_at_open = timer_ticks();
        last_milliseconds = 0;
    }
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

void show_frame(uint16_t from, uint16_t count)
{
    if (frame_segment != 0)
        copy_far(frame_segment, from, video_segment, from, count);
}

// A picture's pixels lie outside the data segment (exe.ld): pixel_place is their offset in
// the image, from CS:0. A run is read through FS, set to the paragraph that its first byte
// lies in, from an offset below 16: it never reaches a segment's end. g++'s code relies on
// ES = DS, so ES is put back; it uses neither FS nor GS.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
void draw_pixels(Surface surface, const void* pixel_place, uint32_t from, uint16_t to, uint16_t count, int key)
{
    if (count == 0)
        return;
    const uint32_t place = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pixel_place)) + from;
    const auto segment = static_cast<uint16_t>(code_segment() + (place >> 4));
    uint32_t source = place & 0x0F;
    uint32_t destination = to;
    uint32_t left = count;
    if (key < 0) {
        copy_far(segment, source, segment_of(surface), destination, left);
        return;
    }
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%fs\n\t"
                 "movw %w[target], %%es\n"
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
                 : [segment] "rm"(segment), [target] "rm"(segment_of(surface)), [key] "q"(static_cast<uint8_t>(key))
                 : "ax", "cc", "memory");
}

// Like a picture's pixels, its runs lie outside the data segment at their offset from CS:0;
// copied into DS, where `into` is.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
void read_runs(const void* runs_place, uint32_t from, uint16_t count, uint16_t* into)
{
    const uint32_t place = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(runs_place)) + from * 2;
    uint16_t data = 0;
    asm("movw %%ds, %0" : "=r"(data));
    copy_far(static_cast<uint16_t>(code_segment() + (place >> 4)), place & 0x0F, data, offset_of(into),
             static_cast<uint32_t>(count) * 2);
}

// Four bytes a store.
void fill(Surface surface, uint16_t to, uint16_t count, uint8_t index)
{
    uint32_t destination = to;
    uint32_t words = count >> 2;
    uint32_t bytes = count & 3U;
    asm volatile("pushw %%es\n\t"
                 "movw %w[target], %%es\n\t"
                 "rep stosl %%eax, %%es:(%%edi)\n\t"
                 "movl %%edx, %%ecx\n\t"
                 "rep stosb %%al, %%es:(%%edi)\n\t"
                 "popw %%es"
                 : "+D"(destination), "+c"(words), "+d"(bytes)
                 : "a"(index * 0x01010101U), [target] "r"(segment_of(surface))
                 : "memory");
}

void read_dac_block(uint16_t first, uint16_t count, unsigned char* rgb)
{
    uint16_t ax = 0x1017;
    uint16_t dx = offset_of(rgb);
    asm volatile("int $0x10"
                 : "+a"(ax), "+b"(first), "+c"(count), "+d"(dx)
                 :
                 : "si", "di", "cc", "memory");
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

// The keyboard's held keys and the user's request to end, seen by handlers of the kit's own
// taken over only when the program first asks (key_held, quit_requested):
//
// - INT 09h, the keyboard's interrupt: each make or break code from port 60h sets or clears
//   its key in a table, an E0h prefix counts for nothing (the grey arrows are the keypad's,
//   either Ctrl or Alt the one), the fake shifts that follow it (E0h 2Ah, E0h 36h...) are no
//   keys, and the six bytes of Pause (E1h ...) are left out. Ctrl+C and Ctrl+Break are a
//   request to end. The byte goes on to the BIOS's handler, which reads it again, so that
//   the console's keys (vga_read_key) are as they were.
// - INT 23h, DOS's break: once the program has asked whether to end, a request; before
//   that, the vectors given back and DOS's own break, which ends the program.
//
// Their state lies in the code segment, which they reach through CS whatever DS is; each
// saves every register it uses, 32-bit ones included.
asm(R"(
        .code16
        .text
pixhdr_held:            .fill 128, 1, 0
pixhdr_prefix:          .byte 0         /* E0h came */
pixhdr_skip:            .byte 0         /* bytes of Pause still to come */
pixhdr_quit:            .byte 0         /* Ctrl+C, Ctrl+Break or DOS's break */
pixhdr_quit_watched:    .byte 0
pixhdr_taken:           .byte 0         /* the vectors are the kit's */
pixhdr_timer_taken:     .byte 0         /* the timer's counter 0 is in mode 2 */
pixhdr_old_09:          .long 0         /* offset, segment */
pixhdr_old_23:          .long 0

pixhdr_keyboard_handler:
        pushl   %eax
        pushl   %ebx
        pushfl
        inb     $0x60, %al
        cmpb    $0, %cs:pixhdr_skip
        je      1f
        decb    %cs:pixhdr_skip
        jmp     9f
1:      cmpb    $0xE1, %al
        jne     2f
        movb    $5, %cs:pixhdr_skip
        jmp     9f
2:      cmpb    $0xE0, %al
        jne     3f
        movb    $1, %cs:pixhdr_prefix
        jmp     9f
3:      movzbl  %al, %ebx
        andb    $0x7F, %bl
        cmpb    $0, %cs:pixhdr_prefix
        movb    $0, %cs:pixhdr_prefix
        je      4f
        cmpb    $0x2A, %bl              /* a fake shift */
        je      9f
        cmpb    $0x36, %bl
        je      9f
        cmpb    $0x46, %bl              /* E0h 46h: Break, sent with Ctrl held */
        jne     4f
        movb    $1, %cs:pixhdr_quit
4:      testb   $0x80, %al
        setz    %cs:pixhdr_held(%bx)
        jnz     9f
        cmpb    $0x2E, %bl              /* C, with Ctrl held */
        jne     9f
        cmpb    $0, %cs:pixhdr_held+0x1D
        je      9f
        movb    $1, %cs:pixhdr_quit
9:      popfl
        popl    %ebx
        popl    %eax
        ljmpw   *%cs:pixhdr_old_09

pixhdr_break_handler:
        movb    $1, %cs:pixhdr_quit
        cmpb    $0, %cs:pixhdr_quit_watched
        je      1f
        iretw
1:      pushl   %eax                    /* the vectors back, through DOS */
        pushl   %edx
        pushw   %ds
        movw    $0x2509, %ax
        ldsw    %cs:pixhdr_old_09, %dx
        int     $0x21
        movw    $0x2523, %ax
        ldsw    %cs:pixhdr_old_23, %dx
        int     $0x21
        movb    $0, %cs:pixhdr_taken
        cmpb    $0, %cs:pixhdr_timer_taken
        je      2f
        movb    $0x36, %al              /* counter 0 in mode 3 again, as the BIOS sets it */
        outb    %al, $0x43
        xorb    %al, %al
        outb    %al, $0x40
        outb    %al, $0x40
        movb    $0, %cs:pixhdr_timer_taken
2:      popw    %ds
        popl    %edx
        popl    %eax
        ljmpw   *%cs:pixhdr_old_23
        .code16gcc
)");

}  // namespace pc

extern "C" int atexit(void (*function)());

namespace {

// The vectors are the kit's (pixhdr_taken, which the break handler clears as it gives them
// back).
bool handlers_taken()
{
    uint8_t taken = 0;
    asm volatile("movb %%cs:pixhdr_taken, %0" : "=q"(taken) : : "memory");
    return taken != 0;
}

void set_taken(bool taken)
{
    asm volatile("movb %0, %%cs:pixhdr_taken" : : "q"(static_cast<uint8_t>(taken ? 1 : 0)) : "memory");
}

// INT 21h AH=35h: a vector as offset and segment (ES:BX).
uint32_t vector(uint8_t number)
{
    uint16_t ax = static_cast<uint16_t>(0x3500 | number);
    uint16_t bx = 0;
    uint16_t es = 0;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w[es]\n\t"
                 "popw %%es"
                 : "+a"(ax), "=b"(bx), [es] "=r"(es)
                 :
                 : "cc", "memory");
    return static_cast<uint32_t>(es) << 16 | bx;
}

// INT 21h AH=25h: a vector set to offset and segment (DS:DX, DS put back).
void set_vector(uint8_t number, uint32_t place)
{
    uint16_t ax = static_cast<uint16_t>(0x2500 | number);
    uint16_t dx = static_cast<uint16_t>(place);
    asm volatile("pushw %%ds\n\t"
                 "movw %w[segment], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "+a"(ax), "+d"(dx)
                 : [segment] "r"(static_cast<uint16_t>(place >> 16))
                 : "cc", "memory");
}

void give_back_handlers()
{
    if (!handlers_taken())
        return;
    uint32_t old_09 = 0;
    uint32_t old_23 = 0;
    asm volatile("movl %%cs:pixhdr_old_09, %0\n\t"
                 "movl %%cs:pixhdr_old_23, %1"
                 : "=r"(old_09), "=r"(old_23));
    set_vector(0x09, old_09);
    set_vector(0x23, old_23);
    set_taken(false);
}

void take_handlers()
{
    if (handlers_taken())
        return;
    const uint32_t old_09 = vector(0x09);
    const uint32_t old_23 = vector(0x23);
    asm volatile("movl %0, %%cs:pixhdr_old_09\n\t"
                 "movl %1, %%cs:pixhdr_old_23"
                 :
                 : "r"(old_09), "r"(old_23)
                 : "memory");
    uint32_t keyboard = 0;
    uint32_t dos_break = 0;
    asm("movl $pixhdr_keyboard_handler, %0\n\t"
        "movl $pixhdr_break_handler, %1"
        : "=r"(keyboard), "=r"(dos_break));
    const uint32_t segment = static_cast<uint32_t>(code_segment()) << 16;
    set_taken(true);
    static bool registered = false;
    if (!registered) {
        registered = true;
        static_cast<void>(atexit(give_back_handlers));  // main returned: given back there too
    }
    set_vector(0x23, segment | dos_break);
    set_vector(0x09, segment | keyboard);
}

// The timer: counter 0 of the PIT (1193182 Hz) reprogrammed from the BIOS's mode 3, whose
// count runs down twice a tick, to mode 2, whose count runs down once, at the same rate of
// 65536 counts a tick, so that the BIOS's clock goes on as it did and the count tells how far
// into its tick the time is. Put back in mode 3 at vga_close, when main returns, and by the
// break handler.
bool timer_taken()
{
    uint8_t taken = 0;
    asm volatile("movb %%cs:pixhdr_timer_taken, %0" : "=q"(taken) : : "memory");
    return taken != 0;
}

void program_timer(uint8_t mode, bool taken)
{
    asm volatile("pushfw\n\t"
                 "cli\n\t"
                 "outb %%al, $0x43\n\t"
                 "xorb %%al, %%al\n\t"
                 "outb %%al, $0x40\n\t"  // a count of 0: 65536
                 "outb %%al, $0x40\n\t"
                 "movb %b[taken], %%cs:pixhdr_timer_taken\n\t"
                 "popfw"
                 : "+a"(mode)
                 : [taken] "q"(static_cast<uint8_t>(taken ? 1 : 0))
                 : "memory");
}

void give_back_timer()
{
    if (timer_taken())
        program_timer(0x36, false);  // counter 0, low and high byte, mode 3, binary
}

void take_timer()
{
    if (timer_taken())
        return;
    static bool registered = false;
    if (!registered) {
        registered = true;
        static_cast<void>(atexit(give_back_timer));  // main returned: given back there too
    }
    program_timer(0x34, true);  // counter 0, low and high byte, mode 2, binary
}

// The BIOS's tick count and counter 0's count, latched, together: with interrupts off, the
// tick count cannot change between them.
uint64_t timer_counts()
{
    uint32_t ticks = 0;
    uint16_t count = 0;
    asm volatile("pushw %%es\n\t"
                 "pushfw\n\t"
                 "cli\n\t"
                 "movw $0x40, %%ax\n\t"
                 "movw %%ax, %%es\n\t"
                 "movl %%es:0x6C, %0\n\t"
                 "xorb %%al, %%al\n\t"
                 "outb %%al, $0x43\n\t"  // latch counter 0
                 "inb $0x40, %%al\n\t"
                 "movb %%al, %%ah\n\t"
                 "inb $0x40, %%al\n\t"
                 "xchgb %%al, %%ah\n\t"
                 "movw %%ax, %1\n\t"
                 "popfw\n\t"
                 "popw %%es"
                 : "=r"(ticks), "=r"(count)
                 :
                 : "ax", "memory");
    const uint32_t into_tick = count == 0 ? 0 : 65536U - count;  // it counts down from 65536
    return static_cast<uint64_t>(ticks) * 65536 + into_tick;
}

}  // namespace

namespace pc {

// Counts of 1/1193182 s since the tick at which mode 13h was set, as milliseconds; a day's
// turn at midnight counted on. A tick whose interrupt is late leaves the count a tick behind
// until it comes: the time then stands still rather than step back.
uint32_t milliseconds()
{
    take_handlers();  // a break gives the timer back too
    take_timer();
    constexpr uint64_t counts_a_day = uint64_t{0x1800B0} * 65536;
    const uint64_t now = timer_counts();
    const uint64_t open = uint64_t{ticks_at_open} * 65536;
    const uint64_t counts = now >= open ? now - open : now + counts_a_day - open;
    const auto elapsed = static_cast<uint32_t>(counts * 1000 / 1193182);
    if (elapsed > last_milliseconds)
        last_milliseconds = elapsed;
    return last_milliseconds;
}

bool key_held(uint8_t scan_code)
{
    take_handlers();
    uint8_t held = 0;
    asm volatile("movb %%cs:pixhdr_held(%%bx), %0" : "=q"(held) : "b"(static_cast<uint16_t>(scan_code & 0x7F)) : "memory");
    return held != 0;
}

bool quit_requested()
{
    take_handlers();
    uint8_t quit = 0;
    asm volatile("movb $1, %%cs:pixhdr_quit_watched\n\t"
                 "movb %%cs:pixhdr_quit, %0"
                 : "=q"(quit)
                 :
                 : "memory");
    return quit != 0;
}

void release()
{
    give_back_timer();
    if (!handlers_taken())
        return;
    give_back_handlers();
    uint16_t ax = 0x0C00;  // INT 21h AH=0Ch AL=00h: the BIOS's key buffer emptied
    asm volatile("int $0x21" : "+a"(ax) : : "bx", "cx", "dx", "si", "di", "cc", "memory");
}

}  // namespace pc
