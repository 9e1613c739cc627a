// The PC services on a real PC under DOS: the BIOS video service, VGA display memory at
// segment A000h and the off-screen frame (opened by frame_dos.cpp), the VGA's status port,
// the BIOS timer and the DOS console input.
//
// Built as 16-bit code by g++ (-m16) with no standard library (libc/ has what g++ calls by
// itself). The startup code sets DS = ES = SS to the one data segment, so a near pointer is
// the offset that ES:DX needs; the pictures' pixels lie outside it.
#include "frame_dos.h"
#include "pc_services.h"
#include "unpack_far.h"

#include <stddef.h>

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

}  // namespace pc

namespace {

// A picture's pixels and runs lie outside the data segment (exe.ld): a place is their
// offset in the image, from CS:0, which a segment and an offset below 16 reach.
uint32_t image_offset(const void* place)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(place));
}

uint16_t paragraph(uint32_t place)
{
    return static_cast<uint16_t>(code_segment() + (place >> 4));
}

// The rows of a part that lie in one segment from `first` (an offset below 16): none of
// their bytes reaches past its end.
uint16_t rows_in_segment(uint32_t first, uint16_t width, uint16_t count, uint16_t rows)
{
    const uint32_t fit = (0xFFFFU - first - count) / width + 1;
    return fit < rows ? static_cast<uint16_t>(fit) : rows;
}

// `count` bytes of a row (ECX) from FS:SI to ES:DI: four at a time, then the last one to
// three. With 16-bit addresses the string instructions count with CX alone, so the count's
// two low bits wait in ECX's top two while the four-byte copy runs. ECX is 0 after it.
#define PIXHDR_COPY_ROW                          \
    "rorl $2, %%ecx\n\t"                         \
    "rep movsl %%fs:(%%si), %%es:(%%di)\n\t"     \
    "roll $2, %%ecx\n\t"                         \
    "rep movsb %%fs:(%%si), %%es:(%%di)\n\t"

// What the loop of copy_runs keeps from row to row where it finds it without a register:
// in the data segment, at a place of its own.
struct RunsLoop {
    uint32_t last;   // where the last row's runs end: nothing is left to draw from there on
    uint32_t width;  // the picture's, from row to row
    uint32_t step;   // 320 - width: the distance from source to target grows by it
    uint32_t first;  // the part's columns [first, end)
    uint32_t end;
};
RunsLoop runs_loop;

// The part by its runs alone, into segment `target` from offset `to`: FS at the pixels, GS
// at the runs, whose number k lies at GS:2k; a loop of its own for a part of all the
// columns, where no run is cut. Each run is copied as draw_part copies a row; ECX is 0
// after each copy. The rows' pixels lie in one segment. False, and nothing drawn, where the
// runs do not start a paragraph or reach past a segment. The part's fields are read at
// their places in PicturePart.
bool copy_runs(const pc::PicturePart& part, uint16_t target, uint16_t to)
{
    static_assert(offsetof(pc::PicturePart, pixel_place) == 0 && offsetof(pc::PicturePart, runs_place) == 4 &&
                  offsetof(pc::PicturePart, width) == 8 && offsetof(pc::PicturePart, first_row) == 10 &&
                  offsetof(pc::PicturePart, rows) == 12 && offsetof(pc::PicturePart, first) == 14 &&
                  offsetof(pc::PicturePart, end) == 16);
    const pc::PicturePart* at = &part;
    uint32_t result = target;  // then whether it was drawn
    uint32_t destination = to;
    asm volatile("movw %%ax, %%es\n\t"
                 "xorl %%eax, %%eax\n\t"
                 "pushl %%ebp\n\t"
                 "movl 4(%%esi), %%ecx\n\t"  // the runs: GS
                 "testb $15, %%cl\n\t"
                 "jnz 9f\n\t"
                 "shrl $4, %%ecx\n\t"
                 "movw %%cs, %%dx\n\t"
                 "addw %%dx, %%cx\n\t"
                 "movw %%cx, %%gs\n\t"
                 "movzwl 10(%%esi), %%ebx\n\t"
                 "movzwl 12(%%esi), %%ecx\n\t"
                 "addl %%ebx, %%ecx\n\t"
                 "movzwl %%gs:(,%%ecx,2), %%ecx\n\t"  // where the last row's runs end
                 "cmpl $0x7FFF, %%ecx\n\t"
                 "ja 9f\n\t"
                 "movl %%ecx, %[last]\n\t"
                 "movzwl 8(%%esi), %%ecx\n\t"  // the pixels: FS, the first row's column 0 at EDX
                 "movl %%ecx, %[width]\n\t"
                 "movl $320, %%edx\n\t"
                 "subl %%ecx, %%edx\n\t"
                 "movl %%edx, %[step]\n\t"
                 "imull %%ebx, %%ecx\n\t"
                 "addl (%%esi), %%ecx\n\t"
                 "movl %%ecx, %%edx\n\t"
                 "andl $15, %%edx\n\t"
                 "shrl $4, %%ecx\n\t"
                 "movw %%cs, %%bp\n\t"
                 "addw %%bp, %%cx\n\t"
                 "movw %%cx, %%fs\n\t"
                 "movzwl 14(%%esi), %%ecx\n\t"  // the columns
                 "movl %%ecx, %[first]\n\t"
                 "movzwl 16(%%esi), %%ecx\n\t"
                 "movl %%ecx, %[end]\n\t"
                 "leal 1(%%ebx), %%eax\n\t"  // the number that holds where the row's runs end
                 "movzwl %%gs:(,%%ebx,2), %%ebx\n\t"  // the first row's first run
                 "movl %%edi, %%ebp\n\t"  // from where a pixel is read to where it goes
                 "subl %%edx, %%ebp\n\t"
                 "subl %[first], %%ebp\n\t"
                 "cmpl $0, %[first]\n\t"
                 "jne 5f\n\t"
                 "cmpl %[width], %%ecx\n\t"
                 "jne 5f\n"
                 "1:\n\t"  // all the columns: a row
                 "cmpw %%gs:(,%%eax,2), %%bx\n\t"
                 "jae 3f\n"
                 "2:\n\t"  // a run: its first column, its length
                 "movzwl %%gs:(,%%ebx,2), %%esi\n\t"
                 "movzwl %%gs:2(,%%ebx,2), %%ecx\n\t"
                 "addl $2, %%ebx\n\t"
                 "addl %%edx, %%esi\n\t"
                 "leal (%%esi,%%ebp), %%edi\n\t" PIXHDR_COPY_ROW
                 "cmpw %%gs:(,%%eax,2), %%bx\n\t"
                 "jb 2b\n"
                 "3:\n\t"
                 "incl %%eax\n\t"
                 "addl %[width], %%edx\n\t"
                 "addl %[step], %%ebp\n\t"
                 "cmpl %[last], %%ebx\n\t"
                 "jb 1b\n\t"
                 "jmp 8f\n"
                 "5:\n\t"  // the columns [first, end): a row
                 "cmpw %%gs:(,%%eax,2), %%bx\n\t"
                 "jae 7f\n"
                 "6:\n\t"  // a run, cut to the columns
                 "movzwl %%gs:(,%%ebx,2), %%esi\n\t"
                 "movzwl %%gs:2(,%%ebx,2), %%ecx\n\t"
                 "addl $2, %%ebx\n\t"
                 "addl %%esi, %%ecx\n\t"
                 "cmpl %[first], %%ecx\n\t"
                 "jbe 10f\n\t"  // it ends before the first column
                 "cmpl %[end], %%esi\n\t"
                 "jae 11f\n\t"  // it starts past the columns, and so do the row's others
                 "cmpl %[first], %%esi\n\t"
                 "jae 12f\n\t"
                 "movl %[first], %%esi\n"
                 "12:\n\t"
                 "cmpl %[end], %%ecx\n\t"
                 "jbe 13f\n\t"
                 "movl %[end], %%ecx\n"
                 "13:\n\t"
                 "subl %%esi, %%ecx\n\t"
                 "addl %%edx, %%esi\n\t"
                 "leal (%%esi,%%ebp), %%edi\n\t" PIXHDR_COPY_ROW
                 "10:\n\t"
                 "cmpw %%gs:(,%%eax,2), %%bx\n\t"
                 "jb 6b\n\t"
                 "jmp 7f\n"
                 "11:\n\t"
                 "movzwl %%gs:(,%%eax,2), %%ebx\n"
                 "7:\n\t"
                 "incl %%eax\n\t"
                 "addl %[width], %%edx\n\t"
                 "addl %[step], %%ebp\n\t"
                 "cmpl %[last], %%ebx\n\t"
                 "jb 5b\n"
                 "8:\n\t"
                 "movl $1, %%eax\n"
                 "9:\n\t"
                 "popl %%ebp\n\t"
                 "movw %%ds, %%cx\n\t"
                 "movw %%cx, %%es"
                 : "+S"(at), "+D"(destination), "+a"(result), [last] "=m"(runs_loop.last),
                   [width] "=m"(runs_loop.width), [step] "=m"(runs_loop.step), [first] "=m"(runs_loop.first),
                   [end] "=m"(runs_loop.end)
                 :
                 : "bx", "cx", "dx", "cc", "memory");
    return result != 0;
}

// `count` 16-bit numbers of a picture's runs from number `from` on, into `into`.
void read_runs(const void* runs_place, uint32_t from, uint16_t count, uint16_t* into)
{
    const uint32_t place = image_offset(runs_place) + from * 2;
    uint16_t data = 0;
    asm("movw %%ds, %0" : "=r"(data));
    copy_far(paragraph(place), place & 0x0F, data, offset_of(into), static_cast<uint32_t>(count) * 2);
}

// The part by its runs, each cut to the part's columns and copied by a call of its own: what
// the loop of copy_runs does not take, runs that do not start a paragraph or that span more
// than a segment. The rows' starts and their runs are read many at
// a time.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one loop of rows, one of runs
void draw_each_run(pc::Surface surface, const pc::PicturePart& part, uint16_t to)
{
    constexpr int batch = 64;  // numbers read at a time
    uint16_t starts[batch + 1];
    uint16_t runs[batch];
    const uint32_t pixels = image_offset(part.pixel_place);
    const int end_row = part.first_row + part.rows;
    for (int row = part.first_row; row < end_row;) {
        const int rows = end_row - row < batch ? end_row - row : batch;
        read_runs(part.runs_place, static_cast<uint32_t>(row), static_cast<uint16_t>(rows + 1), starts);
        uint32_t loaded_from = starts[0];
        uint32_t loaded_end = starts[0];
        for (int r = 0; r < rows; ++r, ++row, to = static_cast<uint16_t>(to + vga_hardware::screen_width)) {
            const uint32_t row_start = pixels + static_cast<uint32_t>(row) * part.width;
            for (uint32_t at = starts[r]; at + 1 < starts[r + 1]; at += 2) {
                if (at + 1 >= loaded_end) {
                    const uint32_t left = starts[rows] - at;
                    const auto count = static_cast<uint16_t>(left < static_cast<uint32_t>(batch) ? left & ~1U : batch);
                    read_runs(part.runs_place, at, count, runs);
                    loaded_from = at;
                    loaded_end = at + count;
                }
                const uint16_t* pair = runs + (at - loaded_from);
                int run_first = pair[0];
                int run_end = run_first + pair[1];
                if (run_first >= part.end)
                    break;  // left to right: the rest lie past the columns too
                if (run_end <= part.first)
                    continue;
                if (run_first < part.first)
                    run_first = part.first;
                if (run_end > part.end)
                    run_end = part.end;
                const uint32_t place = row_start + static_cast<uint32_t>(run_first);
                copy_far(paragraph(place), place & 0x0F, segment_of(surface),
                         static_cast<uint16_t>(to + run_first - part.first), static_cast<uint32_t>(run_end - run_first));
            }
        }
    }
}

}  // namespace

namespace pc {

// Row by row through FS, set to the paragraph of the first row's first byte and set again
// wherever the rows would pass the segment's end; a part as wide as the picture and the
// screen, rows end to end in both, in one copy. g++'s code relies on ES = DS, so ES is put
// back; it uses neither FS nor GS.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): the copy and the keyed copy
void draw_part(Surface surface, const PicturePart& part, uint16_t to, int key)
{
    const auto count = static_cast<uint16_t>(part.end - part.first);
    uint32_t place = image_offset(part.pixel_place) + static_cast<uint32_t>(part.first_row) * part.width + part.first;
    if (key < 0 && count == vga_hardware::screen_width && part.width == vga_hardware::screen_width) {
        copy_far(paragraph(place), place & 0x0F, segment_of(surface), to,
                 static_cast<uint32_t>(count) * part.rows);
        return;
    }
    const uint16_t target = segment_of(surface);
    uint32_t source_step = part.width - count;
    uint32_t target_step = vga_hardware::screen_width - count;
    uint32_t destination = to;
    for (uint16_t left = part.rows; left > 0;) {
        uint32_t source = place & 0x0F;
        uint32_t rows = rows_in_segment(source, part.width, count, left);
        const uint16_t segment = paragraph(place);
        place += rows * part.width;
        left = static_cast<uint16_t>(left - rows);
        if (key < 0) {
            asm volatile("movw %w[segment], %%fs\n\t"
                         "movw %w[target], %%es\n"
                         "1:\n\t"
                         "movl %[count], %%ecx\n\t" PIXHDR_COPY_ROW
                         "addl %[source_step], %%esi\n\t"
                         "addl %[target_step], %%edi\n\t"
                         "decl %%edx\n\t"
                         "jnz 1b\n\t"
                         "movw %%ds, %%ax\n\t"
                         "movw %%ax, %%es"
                         : "+S"(source), "+D"(destination), "+d"(rows)
                         : [segment] "rm"(segment), [target] "rm"(target), [count] "rm"(uint32_t{count}),
                           [source_step] "rm"(source_step), [target_step] "rm"(target_step)
                         : "ax", "cx", "cc", "memory");
            continue;
        }
        auto key_high = static_cast<uint16_t>(key << 8);  // AH
        asm volatile("movw %w[segment], %%fs\n\t"
                     "movw %w[target], %%es\n"
                     "1:\n\t"
                     "movl %[count], %%ecx\n"
                     "2:\n\t"  // a byte: stored unless it is the key
                     "lodsb %%fs:(%%si), %%al\n\t"
                     "cmpb %%ah, %%al\n\t"
                     "je 3f\n\t"
                     "stosb %%al, %%es:(%%di)\n\t"
                     "loop 2b\n\t"
                     "jmp 4f\n"
                     "3:\n\t"
                     "incw %%di\n\t"
                     "loop 2b\n"
                     "4:\n\t"
                     "addl %[source_step], %%esi\n\t"
                     "addl %[target_step], %%edi\n\t"
                     "decl %%edx\n\t"
                     "jnz 1b\n\t"
                     "movw %%ds, %%ax\n\t"
                     "movw %%ax, %%es"
                     : "+S"(source), "+D"(destination), "+d"(rows), "+a"(key_high)
                     : [segment] "rm"(segment), [target] "rm"(target), [count] "rm"(uint32_t{count}),
                       [source_step] "rm"(source_step), [target_step] "rm"(target_step)
                     : "cx", "cc", "memory");
    }
}

// By copy_runs, as many rows at a time as lie in one segment; where it cannot, the rest by
// draw_each_run.
void draw_runs(Surface surface, const PicturePart& part, uint16_t to)
{
    const uint32_t pixels = image_offset(part.pixel_place);
    const uint32_t place = pixels + uint32_t{part.first_row} * part.width;
    if ((place & 0x0F) + uint32_t{part.rows} * part.width <= 0xFFFF) {  // a sprite's: at once
        if (!copy_runs(part, segment_of(surface), to))
            draw_each_run(surface, part, to);
        return;
    }
    PicturePart rows = part;
    for (uint16_t left = part.rows; left > 0;) {
        const uint32_t first = pixels + uint32_t{rows.first_row} * part.width;
        rows.rows = rows_in_segment(first & 0x0F, part.width, part.width, left);
        if (!copy_runs(rows, segment_of(surface), to)) {
            rows.rows = left;
            draw_each_run(surface, rows, to);
            return;
        }
        left = static_cast<uint16_t>(left - rows.rows);
        rows.first_row = static_cast<uint16_t>(rows.first_row + rows.rows);
        to = static_cast<uint16_t>(to + rows.rows * vga_hardware::screen_width);
    }
}

// Each row's bits from the left, a store for each set one, until no set bit is left.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
void draw_bits(Surface surface, uint16_t to, const uint8_t* rows, uint8_t count, uint8_t first, uint8_t end,
               uint8_t index)
{
    const auto kept = static_cast<uint8_t>(0xFF00U >> (end - first));
    uint32_t destination = to - 1U;
    uint32_t row = offset_of(rows);
    uint32_t left = count;
    asm volatile("movw %w[target], %%es\n"
                 "1:\n\t"
                 "movb (%%esi), %%al\n\t"
                 "shlb %%cl, %%al\n\t"
                 "andb %b[kept], %%al\n\t"
                 "pushl %%edi\n"
                 "2:\n\t"
                 "incl %%edi\n\t"
                 "addb %%al, %%al\n\t"
                 "jnc 3f\n\t"
                 "movb %b[index], %%es:(%%edi)\n"
                 "3:\n\t"
                 "jnz 2b\n\t"
                 "popl %%edi\n\t"
                 "incl %%esi\n\t"
                 "addl $320, %%edi\n\t"
                 "decl %%edx\n\t"
                 "jnz 1b\n\t"
                 "movw %%ds, %%ax\n\t"
                 "movw %%ax, %%es"
                 : "+S"(row), "+D"(destination), "+d"(left)
                 : [target] "rm"(segment_of(surface)), "c"(first), [kept] "qm"(kept), [index] "q"(index)
                 : "ax", "cc", "memory");
}

// A place of the image (pixel_place, the work area), from CS:0, as a linear address.
uint32_t linear_place(const void* place)
{
    return static_cast<uint32_t>(code_segment()) * 16 + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(place));
}

// The packed bytes read where they lie, unpacked into display memory or the frame.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into(Surface surface, uint16_t to, const void* packed_place, uint32_t from, uint32_t packed_bytes,
                 uint32_t wanted, uint32_t capacity)
{
    if (to + wanted > vga_hardware::display_bytes)
        return false;
    return unpack_far(linear_place(packed_place) + from, packed_bytes,
                      static_cast<uint32_t>(segment_of(surface)) * 16 + to, wanted, capacity);
}

// The work area lies past the data segment (exe.ld), its address an offset from CS:0 as the
// pictures' are.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the PC service's own order
bool unpack_into_work(void* work_place, const void* packed_place, uint32_t from, uint32_t packed_bytes,
                      uint32_t wanted, uint32_t capacity)
{
    return unpack_far(linear_place(packed_place) + from, packed_bytes, linear_place(work_place), wanted, capacity);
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
