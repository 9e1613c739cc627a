// The kit's C API over the PC services: the same on every platform. Clipping is decided here
// once; the platform only copies rectangles of pixels that lie on the screen or in the frame.
//
// Kept free of the C++ standard library: the DOS build has none.
#include "kit_state.h"
#include "packed_pixels.h"
#include "pc_services.h"

#include <pixhdr/vga.h>

// The work area where packed pictures drawn in part, clipped or keyed are unpacked: a common
// symbol of each packed picture's source, as large as the program's largest packed picture.
// Weak: a program with no packed picture has none.
extern "C" unsigned char pixhdr_unpack_area[] __attribute__((weak));  // NOLINT(cppcoreguidelines-avoid-c-arrays)

namespace kit {

pc::Surface surface = pc::Surface::display;
void (*show_changes)() = nullptr;
int first_changed = 0;
int end_changed = 0;

}  // namespace kit

namespace {

constexpr int screen_width = vga_hardware::screen_width;
constexpr int screen_height = vga_hardware::screen_height;

// The indices [first, end) of a span of `length` that start at `position` of a source whose
// own indices start at `source` and run to `source_length`, and whose first lands at
// `target` in [0, target_length): the part that lies in both. 64 bits, so that no position
// an int can hold overflows.
struct Span {
    int first;
    int end;
    [[nodiscard]] bool empty() const { return first >= end; }
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a source and a target, alike by nature
Span clip(long long source, long long source_length, long long target, long long target_length, long long length)
{
    long long first = 0;
    long long end = length;
    if (-source > first)
        first = -source;
    if (-target > first)
        first = -target;
    if (source_length - source < end)
        end = source_length - source;
    if (target_length - target < end)
        end = target_length - target;
    if (end <= first)
        return {0, 0};
    return {static_cast<int>(first), static_cast<int>(end)};
}

// The packed picture whose first unpacked_bytes the work area holds: drawn again (a sprite,
// a scrolling level's window), it is not unpacked again. Forgotten at vga_open.
const void* unpacked_place = nullptr;
uint32_t unpacked_bytes = 0;

void draw(const pixhdr_picture* picture, int from_x, int from_y, int width, int height, int x, int y, int key);

// A packed picture's columns and rows that draw() found on the screen. Rows of the screen's
// width from the picture's first on lie end to end in the target as in the picture, so
// LZ4's matches find their earlier bytes there: unpacked straight into it, down to the last
// row shown. Any other part (clipped at the top or the sides, at an x offset, keyed, narrower
// than the screen) is unpacked into the work area down to its last row shown, then drawn
// from there as an unpacked picture is. Damaged packed bytes stop the draw: straight into
// the target, the rows unpacked before the damage stay; through the work area, nothing is
// drawn.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the C API's order
void draw_packed(const pixhdr_picture* picture, int from_x, int from_y, int width, int height, int x, int y, int key,
                 Span columns, Span rows)
{
    constexpr uint32_t head = packed_pixels::index_end(1);  // one band: the whole picture
    if (picture->packed_bytes <= head)
        return;
    const auto block = static_cast<uint32_t>(picture->packed_bytes) - head;
    const auto picture_width = static_cast<uint32_t>(picture->width);
    const uint32_t capacity = picture_width * static_cast<uint32_t>(picture->height);
    const auto end_row = static_cast<uint32_t>(from_y + rows.end);
    if (key < 0 && picture->width == screen_width && columns.end - columns.first == screen_width &&
        from_y + rows.first == 0) {
        pc::unpack_into(kit::surface, static_cast<uint16_t>((y + rows.first) * screen_width), picture->pixel_place,
                        head, block, end_row * picture_width, capacity);
        return;
    }
    // cppcheck-suppress knownConditionTrueFalse ; a weak symbol: null without packed pictures
    if (pixhdr_unpack_area == nullptr)
        return;
    const uint32_t wanted = end_row * picture_width;
    if (unpacked_place != picture->pixel_place || unpacked_bytes < wanted) {
        unpacked_place = nullptr;
        if (!pc::unpack_into_work(pixhdr_unpack_area, picture->pixel_place, head, block, wanted, capacity))
            return;
        unpacked_place = picture->pixel_place;
        unpacked_bytes = wanted;
    }
    pixhdr_picture unpacked = *picture;
    unpacked.pixel_place = pixhdr_unpack_area;
    unpacked.packed_bytes = 0;
    draw(&unpacked, from_x, from_y, width, height, x, y, key);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the C API's order
void draw(const pixhdr_picture* picture, int from_x, int from_y, int width, int height, int x, int y, int key)
{
    if (picture == nullptr || picture->width <= 0 || picture->height <= 0)
        return;
    const Span columns = clip(from_x, picture->width, x, screen_width, width);
    const Span rows = clip(from_y, picture->height, y, screen_height, height);
    if (columns.empty() || rows.empty())
        return;
    kit::note_rows(y + rows.first, y + rows.end);
    if (picture->packed_bytes != 0) {
        draw_packed(picture, from_x, from_y, width, height, x, y, key, columns, rows);
        return;
    }
    const pc::PicturePart part{picture->pixel_place,
                               picture->runs,
                               static_cast<uint16_t>(picture->width),
                               static_cast<uint16_t>(from_y + rows.first),
                               static_cast<uint16_t>(rows.end - rows.first),
                               static_cast<uint16_t>(from_x + columns.first),
                               static_cast<uint16_t>(from_x + columns.end)};
    const auto to = static_cast<uint16_t>((y + rows.first) * screen_width + x + columns.first);
    // Keyed by the see-through index that the runs leave out: the runs alone are copied.
    if (key == 0 && picture->runs != nullptr)
        pc::draw_runs(kit::surface, part, to);
    else
        pc::draw_part(kit::surface, part, to, key);
}

// The part of the DAC's registers that `first` and `count` ask for: none when first is not
// one of them or count is below 1.
bool dac_range(int first, int& count)
{
    if (first < 0 || first >= vga_hardware::dac_registers || count <= 0)
        return false;
    if (count > vga_hardware::dac_registers - first)
        count = vga_hardware::dac_registers - first;
    return true;
}

}  // namespace

extern "C" {

void vga_open(void)
{
    kit::surface = pc::Surface::display;
    unpacked_place = nullptr;
    pc::set_video_mode(vga_hardware::mode_320x200x256);  // INT 10h AH=00h AL=13h
}

void vga_close(void)
{
    kit::surface = pc::Surface::display;
    pc::release();
    pc::set_video_mode(vga_hardware::mode_80x25_text);  // INT 10h AH=00h AL=03h
}

void vga_present(void)
{
    pc::wait_retrace();
    if (kit::surface == pc::Surface::frame && kit::show_changes != nullptr)
        kit::show_changes();
}

void vga_set_palette(int first, int count, const unsigned char* dac)
{
    if (dac == nullptr || !dac_range(first, count))
        return;
    pc::load_dac_block(static_cast<uint16_t>(first), static_cast<uint16_t>(count), dac);  // INT 10h AX=1012h
}

void vga_get_palette(int first, int count, unsigned char* dac)
{
    if (dac == nullptr || !dac_range(first, count))
        return;
    pc::read_dac_block(static_cast<uint16_t>(first), static_cast<uint16_t>(count), dac);  // INT 10h AX=1017h
}

void vga_draw(const pixhdr_picture* picture, int x, int y)
{
    if (picture != nullptr)
        draw(picture, 0, 0, picture->width, picture->height, x, y, -1);
}

void vga_draw_keyed(const pixhdr_picture* picture, int x, int y, int key)
{
    if (picture != nullptr)
        draw(picture, 0, 0, picture->width, picture->height, x, y, key & 0xFF);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the C API's order
void vga_draw_part(const pixhdr_picture* picture, int from_x, int from_y, int width, int height, int x, int y)
{
    draw(picture, from_x, from_y, width, height, x, y, -1);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the C API's order
void vga_draw_part_keyed(const pixhdr_picture* picture, int from_x, int from_y, int width, int height, int x, int y,
                         int key)
{
    draw(picture, from_x, from_y, width, height, x, y, key & 0xFF);
}

void vga_clear(int index)
{
    kit::note_rows(0, screen_height);
    pc::fill(kit::surface, 0, vga_hardware::display_bytes, static_cast<uint8_t>(index));
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the C API's order
void vga_fill(int x, int y, int width, int height, int index)
{
    const Span columns = clip(0, width, x, screen_width, width);
    const Span rows = clip(0, height, y, screen_height, height);
    if (columns.empty() || rows.empty())
        return;
    kit::note_rows(y + rows.first, y + rows.end);
    const auto count = static_cast<uint16_t>(columns.end - columns.first);
    for (int j = rows.first; j < rows.end; ++j)
        pc::fill(kit::surface, static_cast<uint16_t>((y + j) * screen_width + x + columns.first), count,
                 static_cast<uint8_t>(index));
}

void vga_pixel(int x, int y, int index)
{
    if (x < 0 || x >= screen_width || y < 0 || y >= screen_height)
        return;
    kit::note_rows(y, y + 1);
    pc::fill(kit::surface, static_cast<uint16_t>(y * screen_width + x), 1, static_cast<uint8_t>(index));
}

void vga_wait_retrace(void)
{
    pc::wait_retrace();
}

int vga_key_waiting(void)
{
    return pc::key_waiting() ? 1 : 0;  // INT 21h AH=0Bh
}

int vga_read_key(void)
{
    return pc::read_key();  // INT 21h AH=07h
}

uint32_t vga_ticks(void)
{
    return pc::timer_ticks();
}

int vga_key_down(int scan_code)
{
    if (scan_code <= 0 || scan_code >= 0x80)
        return 0;
    return pc::key_held(static_cast<uint8_t>(scan_code)) ? 1 : 0;
}

uint32_t vga_milliseconds(void)
{
    return pc::milliseconds();
}

int vga_quit_requested(void)
{
    return pc::quit_requested() ? 1 : 0;
}

}  // extern "C"
