// libimagequant's memory. Short of memory, libimagequant does not fail cleanly by itself:
// its own free() reads the byte before the pointer it is given, so it crashes when it frees
// an allocation that failed (as it does when it cannot make its contrast maps, inside
// liq_histogram_add_image); it uses some small allocations unchecked; and it works around
// other failures quietly (coarser colours, no contrast maps), which would make the picture
// depend on the memory there was. Here its allocations go through malloc and free, a failure
// is noted, a small one is served from a reserve so that libimagequant can go on, and it is
// stopped at its next progress check; what it made is then not used.
#pragma once

#include "quantiser_library.h"

namespace pixraw {

// Attributes whose quantiser allocates through the functions here and stops once memory has
// run short; nullptr when there is not even memory for them. Forgets earlier failures: one
// quantisation at a time.
// libimagequant must be loaded (quantiser_library.h).
liq_attr* create_quantiser_attributes();

// The same stop for a result's remapping.
void stop_when_short(liq_result* result);

// True when one of the quantiser's allocations has failed since the attributes were made.
bool quantiser_ran_short();

}  // namespace pixraw
