// What the kit's API keeps between calls, shared by its sources (vga.cpp and the optional
// parts in files of their own, so that a DOS program links them only when it calls them).
//
// Kept free of the C++ standard library: the DOS build has none.
#pragma once

#include "pc_services.h"

namespace kit {

// Where drawing goes now.
extern pc::Surface surface;

// Shows the frame's changed rows; set by vga_double_buffer, so that vga_present links the
// frame only into programs that turn it on.
extern void (*show_changes)();

// The frame's rows [first_changed, end_changed) changed since it was last shown (none when
// first_changed >= end_changed).
extern int first_changed;
extern int end_changed;

// Rows [first, end) of the current surface are about to change.
inline void note_rows(int first, int end)
{
    if (surface != pc::Surface::frame)
        return;
    if (first < first_changed)
        first_changed = first;
    if (end > end_changed)
        end_changed = end;
}

}  // namespace kit
